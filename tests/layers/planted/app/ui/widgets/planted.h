// A shared widget that reaches into the layout, and one that reads stored document values: the layer check
// must name both includes.
#pragma once

#include "app/ui/layout/main_layout.h"
#include "app/models/doc_value.h"
