// A report viewer that reaches into the layout and the cloud client and reads the document store's values:
// the layer check must name each of these includes, and not the delivery step a report may use.
#include "app/ui/layout/main_layout.h"
#include "app/models/doc_value.h"
#include "platform/cloud/cloud_error.h"
#include "platform/delivery/share_step.h"

#include <qjsonvalue.h>
#include <QPrinter>
