// The tests' precompiled header: the core header, GoogleTest and the parts of Qt Test that read no
// module macro (QTest itself includes its Gui, Widgets and Network parts by which modules a target links,
// so it stays in the sources). Never a project header here.
#pragma once
#ifdef __cplusplus
#include "pch_core.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest/qtestcase.h>
#endif
