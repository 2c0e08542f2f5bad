// The window's printer, share step and file picker: installed once at start-up in place of the
// stand-ins the services fall back to.
#pragma once

class QFileDialog;

/// Installs the preview printer, the save-dialog share step and the open-dialog picker.
void installReportPlatform();
/// Each of the three on its own (the native plugins' registrations).
void installReportPrinter();
void installShareStep();
void installFilePicker();

/// Whether the share step and picker use the platform's own dialogs (tests turn this off so Qt's
/// widget dialogs can be driven offscreen).
void setReportDialogsNative(bool native);
