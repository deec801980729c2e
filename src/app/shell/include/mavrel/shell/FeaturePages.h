#pragma once
// The intro pages of the cleaner, TRIM, optimizer and uninstaller routes; each button pushes the feature's
// working page onto the router's path.
namespace mavrel::shell {
class Router;
void registerFeatureIntroPages(Router& router);
} // namespace mavrel::shell
