// The UK care regulators an organisation may name in its profile, with the nation each covers and
// whether Schedule 3 (English law: the Health and Social Care Act 2008 regulations) applies under it.
#pragma once

#include <span>

namespace backend::rota {

struct CareRegulator
{
    const char *key;
    const char *name;
    const char *nation;
    bool schedule3Applies;
};

/// The four regulators, England's first.
std::span<const CareRegulator> careRegulators();

} // namespace backend::rota
