#pragma once

#include <QString>
#include <QVariant>

namespace forms {

// The user's own folders, by the XDG base-directory rules: settings in
// $XDG_CONFIG_HOME/parlenta (~/.config/parlenta), files in
// $XDG_DATA_HOME/parlenta (~/.local/share/parlenta). The program never writes
// into its own folder; whatever a user changes lives here.
QString userSettingsFolder();
QString userDataFolder();

// The user's own copy of one of the program's files (their own question bank,
// say) when they have one, else the program's.
QString userOrProgramPath(const QString &fileName);

// One setting: the user's settings file of that name overrides, key by key,
// the program's default settings file of the same name.
struct Setting
{
    QVariant value; // invalid when neither file gives the key
    // A settings file that could not be read, named; empty when both were fine.
    QString problem;
};
Setting readSetting(const QString &fileName, const QString &key);

} // namespace forms
