// The automatic scheduler written step by step as the rules read, with no index and no caching: every
// evaluation validates and scores against freshly merged maps. The fast scheduler must give exactly its
// answers.
#pragma once

#include "app/services/core/rota/auto_scheduler.h"

ScheduleResult literalGenerateSchedule(const AutoScheduler::Inputs &inputs);
