// A dialog that reaches up into a screen and reads wire JSON: the layer check must name both includes, and
// not the widget and theme headers a dialog may use.
#include "app/ui/screens/rota/rota_screen.h"
#include "app/ui/theme/shell_theme.h"
#include "app/ui/widgets/dialog_await.h"

#include <QJsonArray>
#include <QDialog>
