#include "app/base/app_services.h"

#include <vector>

namespace {
/// Live slots in the order they entered. Never destroyed, so a slot that goes during static
/// destruction can still leave it.
std::vector<AppServices::Slot *> &liveSlots()
{
    static auto *slots = new std::vector<AppServices::Slot *>();
    return *slots;
}
} // namespace

void AppServices::Slot::enter()
{
    auto &slots = liveSlots();
    std::erase(slots, this);
    slots.push_back(this);
}

void AppServices::Slot::leave()
{
    std::erase(liveSlots(), this);
}

void AppServices::shutdown()
{
    auto &slots = liveSlots();
    // A destructor may still reach another service (and so make it again): keep going until none is
    // live. The last entered of the highest tier goes first.
    while (!slots.empty()) {
        std::size_t victim = 0;
        for (std::size_t i = 1; i < slots.size(); ++i) {
            if (slots[i]->tier() >= slots[victim]->tier())
                victim = i;
        }
        Slot *slot = slots[victim];
        slots.erase(slots.begin() + std::ptrdiff_t(victim));
        slot->reset();
    }
}

std::size_t AppServices::liveCount()
{
    return liveSlots().size();
}
