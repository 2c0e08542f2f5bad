// A screen that reads wire JSON (Qt's, whichever of its headers, or the document store's values), calls the
// platform and the server and reaches into another subsystem's screens: the layer check must name each of
// these includes.
#include "app/ui/screens/rota/rota_screen.h"
#include "app/ui/screens/staff_sites/teams_source.h"
#include "platform/cloud/cloud_error.h"
#include "server/core/multipart.h"
#include "app/models/doc_value.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QtCore/QJsonValue>
#include <QString>
#include <nlohmann/json.hpp>
