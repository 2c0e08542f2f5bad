// The organisation owner's first-login credentials, held in memory for the office-staff sign-in only.
#pragma once

#include <QString>

struct BootstrapCredentials
{
    QString seededAdminUsername; ///< "admin" when the bootstrap document names none
    QString seededAdminPassword; ///< never empty; never logged or stored
    QString orgCode;             ///< the organisation document's "orgCode"; "" when missing

    bool operator==(const BootstrapCredentials &other) const = default;
};
