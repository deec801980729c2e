#pragma once
// The settings page as a collection screen: a spacer, the update switch (where the program checks for updates
// itself), the monitor switch with its note, and the temperature unit and theme pop-ups. Every row reads its value
// from its source when it is placed and writes each change straight back; nothing is kept here.
#include "mavrel/ui/collection/Screens.h"

#include <memory>

namespace mavrel::kit {
class Updater;
}

namespace mavrel::shell {

class AppSettings;
class ThemeManager;
enum class Theme;

class SettingsProvider : public ui::CollectionEntitiesProvider, public std::enable_shared_from_this<SettingsProvider> {
public:
    SettingsProvider(AppSettings& store, ThemeManager& theme, kit::Updater& updater);

    std::optional<std::vector<ui::SectionPtr>> collectionViewSections() override;

    ui::SectionPtr spacerSection() const;
    // None where the package manager updates the program: a switch there would be neither kept nor acted on.
    ui::SectionPtr updatesSection() const;
    ui::SectionPtr monitorSection() const;
    ui::SectionPtr appearanceSection();
    void setTheme(Theme theme);

private:
    AppSettings& store_;
    ThemeManager& theme_;
    kit::Updater& updater_;
};

} // namespace mavrel::shell
