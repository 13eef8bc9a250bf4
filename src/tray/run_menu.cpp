/*
 * Builds the tree of run menu entries from the numbered keys of the file's sections. ReadSection
 * turns each value into an entry through Entry and, for a submenu, calls itself on the section the
 * submenu names to fill the entry's own list. The chain of open sections and the entry count are
 * shared by the whole recursion, so a TMenuReader serves one reading. CommandKind tells built-in
 * commands from program sections, which also decides where an icon is looked for.
 * FindDisconnectEntry searches the finished tree.
 */
#include "tray/run_menu.h"

#include "tray/run_menu_ini.h"
#include "util/numbers.h"

namespace orvane {

namespace {

const QString RootSection = QStringLiteral("Root");

QString Field(const QStringList& fields, int index) {
    return index < fields.size() ? fields[index] : QString();
}

// A field that is not a decimal number is 0.
int IconIndexField(const QString& text) {
    // Empty text, as Field gives for an absent field, also ends up as 0.
    bool ok = false;
    const int value = text.toInt(&ok, 10);
    return ok ? value : 0;
}

class TMenuReader {
  public:
    TMenuReader(const TRunMenuIni& ini, const TRunMenuContext& context)
        : Ini(ini), Context(context) {}

    void ReadSection(const QString& section, std::vector<TRunMenuEntry>* entries) {
        const QString name = TrimBlanks(section).toLower();
        // The chain holds only the sections now open, so two separate submenus may name the same
        // section and both are filled. If Root names A and A names Root, the inner Root adds
        // nothing. Names are compared trimmed and in lower case.
        if (Chain.contains(name) || Chain.size() >= MaxRunMenuDepth) return;
        Chain.append(name);
        // Gaps in the numbering are allowed: keys 0, 2 and 7 give three entries in that order.
        for (int key = 0; key < RunMenuKeys && Count < MaxRunMenuEntries; ++key) {
            const QString value = Ini.Value(section, QString::number(key));
            if (value.isEmpty()) continue;
            const QStringList fields = SplitFields(value);
            // A value made only of commas has no fields, and Entry needs the first one.
            if (fields.isEmpty()) continue;
            // Separators and nested entries count too, so the limit holds for the whole menu and
            // not for each section.
            ++Count;
            entries->push_back(Entry(fields));
            // This reference stays valid during the recursion because the nested call adds to
            // entry.Entries, never to the list that holds entry.
            TRunMenuEntry& entry = entries->back();
            if (entry.Kind == TRunMenuEntry::Submenu && !entry.Command.isEmpty())
                ReadSection(entry.Command, &entry.Entries);
        }
        Chain.removeLast();
    }

  private:
    TRunMenuEntry Entry(const QStringList& fields) const {
        TRunMenuEntry entry;
        // The marks are taken off in a fixed order, "_", "~", "$": "_~$Tools" is a default submenu
        // whose caption is the language text of "Tools". In "~_x" the "_" stays part of the
        // caption.
        QString caption = fields[0];
        if (caption.startsWith(u'_')) {
            entry.Default = true;
            caption.remove(0, 1);
        }
        const bool submenu = caption.startsWith(u'~');
        if (submenu) caption.remove(0, 1);
        if (caption.startsWith(u'$')) caption = Context.LanguageText(caption.mid(1));
        entry.Caption = caption;
        entry.Command = Field(fields, 1);
        // Tested once the marks are gone, so "_-" is a separator as well, and its default mark is
        // dropped.
        if (caption == QStringLiteral("-")) {
            entry.Kind = TRunMenuEntry::Separator;
            entry.Default = false;
            entry.Caption.clear();
            entry.Command.clear();
            return entry;
        }
        entry.Kind = submenu ? TRunMenuEntry::Submenu : TRunMenuEntry::Item;
        // A value with a single field serves as both: "editor" is shown and also names the program
        // section.
        if (!submenu && entry.Command.isEmpty()) entry.Command = caption;

        // "Edit,editor,/i/e.ico,2" takes picture 2 of /i/e.ico; an icon given here wins over the
        // submenu and section icons below.
        if (fields.size() > 2) {
            entry.IconFile = ExpandMacros(fields[2], Context.Macros);
            entry.IconIndex = IconIndexField(Field(fields, 3));
        } else if (submenu) {
            entry.IconFile = Context.FolderIcon;
        } else if (CommandKind(entry.Command) == TRunCommand::ProgramSection) {
            // The section's own icon, else its program's.
            QStringList source = SplitFields(Ini.Value(entry.Command, QStringLiteral("icon")));
            if (source.isEmpty())
                source = SplitFields(Ini.Value(entry.Command, QStringLiteral("program")));
            if (!source.isEmpty()) {
                entry.IconFile = ExpandMacros(source[0], Context.Macros);
                entry.IconIndex = IconIndexField(Field(source, 1));
            }
        }
        return entry;
    }

    const TRunMenuIni& Ini;
    const TRunMenuContext& Context;
    QStringList Chain;  // the sections being read, outermost first
    int Count = 0;
};

bool FindDisconnect(const std::vector<TRunMenuEntry>& entries, std::vector<int>* path) {
    for (size_t i = 0; i < entries.size(); ++i) {
        // The index goes in before the test and comes out again when neither the entry nor its
        // submenu matches, so on success the path is the route down: 2, 0 means the first entry of
        // the third entry's submenu.
        path->push_back(int(i));
        const TRunMenuEntry& entry = entries[i];
        if (entry.Kind == TRunMenuEntry::Item && entry.Command == QStringLiteral("@Disconnect"))
            return true;
        if (FindDisconnect(entry.Entries, path)) return true;
        path->pop_back();
    }
    return false;
}

}  // namespace

TRunCommand CommandKind(const QString& command) {
    if (command.isEmpty()) return TRunCommand::None;
    if (!command.startsWith(u'@')) return TRunCommand::ProgramSection;
    static const struct {
        const char16_t* Name;
        TRunCommand Kind;
    } commands[] = {
        {u"@ShowAbout", TRunCommand::ShowAbout},
        {u"@ShowHelpContents", TRunCommand::ShowHelpContents},
        {u"@ShowLog", TRunCommand::ShowLog},
        {u"@Disconnect", TRunCommand::Disconnect},
        {u"@DoExit", TRunCommand::DoExit},
        {u"@ShowOptions", TRunCommand::ShowOptions},
        {u"@BuildRunMenu", TRunCommand::BuildRunMenu},
    };
    for (const auto& c : commands)
        if (command == QStringView(c.Name)) return c.Kind;
    return TRunCommand::UnknownBuiltIn;
}

// Empty fields vanish and later ones move up: "A,,B" gives "A" and "B".
QStringList SplitFields(const QString& value) { return value.split(u',', Qt::SkipEmptyParts); }

std::vector<TRunMenuEntry> ReadRunMenu(const TRunMenuIni& ini, const TRunMenuContext& context) {
    std::vector<TRunMenuEntry> entries;
    TMenuReader(ini, context).ReadSection(RootSection, &entries);
    return entries;
}

std::vector<int> FindDisconnectEntry(const std::vector<TRunMenuEntry>& entries) {
    std::vector<int> path;
    if (!FindDisconnect(entries, &path)) path.clear();
    return path;
}

}  // namespace orvane
