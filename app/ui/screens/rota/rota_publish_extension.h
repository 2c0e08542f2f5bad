// Hangs save, publish, print, Auto-Fill and the live regeneration on every rota screen: the controller over
// the screen's state, the legal-rules banner, the draft save bar of compact and medium screens and the
// scheduler's progress in the busy body.
#pragma once

class RotaApiRota;
class RotaApiService;
class RotaPublishController;
class RotaScreen;

namespace RotaPublishExtension {
/// Adds the extension to every rota screen made from now on, over the process-wide server objects.
void install();
/// Attaches everything above to one screen over the given server objects (tests); the controller is the screen's.
RotaPublishController *attach(RotaScreen *screen, RotaApiRota &api, RotaApiService &service);
} // namespace RotaPublishExtension
