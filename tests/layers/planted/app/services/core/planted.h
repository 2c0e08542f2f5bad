// Pure logic that uses a widget: the layer check must name this include.
#pragma once

#include <QString>
#include <QWidget>
