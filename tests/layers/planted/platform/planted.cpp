// The platform layer calling a service: the layer check must name this include.
#include "app/models/doc_value.h"
#include "app/services/session_service.h"
