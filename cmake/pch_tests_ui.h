// The screen tests' precompiled header: the screens' header, GoogleTest and the module-neutral parts of Qt
// Test (see pch_tests.h). Never a project header here.
#pragma once
#ifdef __cplusplus
#include "pch_ui.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest/qtestcase.h>
#endif
