// A window with the shell's app-bar scope for the request queues under test, the message bar over it,
// and a way to wait for a dialog of a given type.
#pragma once

#include "tests/support/screen_host_fixture.h"

#include <QApplication>
#include <QDialog>
#include <QPointer>
#include <QTest>
#include <QVBoxLayout>
#include <QWidget>

#include <gtest/gtest.h>

#include <memory>

namespace requeststest {

/// The shared screen window; the request queues' tests add nothing to it yet.
class RequestsScreenTest : public testsupport::ScreenHostFixture
{};

} // namespace requeststest
