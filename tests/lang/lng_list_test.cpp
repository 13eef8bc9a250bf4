/*
 * Checks the reading of language files from single values up to the files that are shipped. The
 * first tests take the text helpers alone: escapes, the split into caption and hint, sections and
 * keys, and the checksum value. The fixture tests then write small files, scan the folder and ask
 * the list for messages, with a file's validity deciding whether it answers. A list must be
 * scanned before it has a current language, and Select changes which file later lookups use. The
 * last tests run the same list over the shipped folder and compare the translations with English.
 */
#include "lang/lng_list.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QSet>

#include "lng_test_files.h"
#include "platform/diagnostic_log.h"
#include "test_support.h"
#include "util/crc.h"
#include "util/message_lookup.h"
#include "util/text_lines.h"

using namespace orvane;
using namespace orvane::test;

namespace {

// Text is the value as it stands in a file and Want the text after the escapes. Note names the row
// in a failure, since all rows share one EXPECT.
struct TEscapeCase {
    const char* Note;
    QString Text;
    QString Want;
};

TEST(ResolveEscapes, FollowsTheEscapeTable) {
    // In the C++ literals "\\" is one backslash of the file. Here n gives 13 and r gives 10, the
    // reverse of C. A decimal code takes up to three places: \0656 is 065, which is "A", and then
    // a plain 6; \321 is 321 - 256 = 65, again "A"; \1-2 reads as 102, which is "f". Pairs are
    // taken from the left, so in \\n the two backslashes become one and the n stays a letter.
    const TEscapeCase cases[] = {
        {"escaped bang", QStringLiteral("Stop\\!"), QStringLiteral("Stop!")},
        {"escaped backslash", QStringLiteral("a\\\\b"), QStringLiteral("a\\b")},
        {"n gives a carriage return", QStringLiteral("a\\nb"),
         QStringLiteral("a") + QChar(13) + u'b'},
        {"r gives a line feed", QStringLiteral("a\\rb"), QStringLiteral("a") + QChar(10) + u'b'},
        {"decimal codes", QStringLiteral("\\65\\66"), QStringLiteral("AB")},
        {"at most three digits", QStringLiteral("\\0656"), QStringLiteral("A6")},
        {"modulo 256", QStringLiteral("\\321"), QStringLiteral("A")},
        {"minus one is 255", QStringLiteral("\\-1..."),
         QString(QChar(255)) + QStringLiteral("...")},
        {"an inner minus counts as a zero digit", QStringLiteral("\\1-2"), QStringLiteral("f")},
        {"unknown escape stays", QStringLiteral("\\x"), QStringLiteral("\\x")},
        {"trailing backslash stays", QStringLiteral("end\\"), QStringLiteral("end\\")},
        {"lone backslash", QStringLiteral("\\"), QStringLiteral("\\")},
        {"escaped backslash before n", QStringLiteral("\\\\n"), QStringLiteral("\\n")},
        {"non-ASCII text passes", QStringLiteral("Привет, Grüße"), QStringLiteral("Привет, Grüße")},
    };
    for (const TEscapeCase& c : cases) EXPECT_EQ(ResolveEscapes(c.Text), c.Want) << c.Note;
}

TEST(SplitCaptionHint, SplitsAtTheFirstBangBeforeEscapes) {
    QString caption, hint;
    SplitCaptionHint(QStringLiteral("&Export...!Export the shown records"), &caption, &hint);
    EXPECT_EQ(caption, QStringLiteral("&Export..."));
    EXPECT_EQ(hint, QStringLiteral("Export the shown records"));

    // A bang in first place leaves the caption empty and gives a hint alone.
    SplitCaptionHint(QStringLiteral("!Apply Filter"), &caption, &hint);
    EXPECT_EQ(caption, QString());
    EXPECT_EQ(hint, QStringLiteral("Apply Filter"));

    // Only the first bang splits; later ones belong to the hint. Escapes are resolved after the
    // split, so the \n at the end becomes 13.
    SplitCaptionHint(QStringLiteral("a!b!c\\n"), &caption, &hint);
    EXPECT_EQ(caption, QStringLiteral("a"));
    EXPECT_EQ(hint, QStringLiteral("b!c") + QChar(13));

    // As a message the value reads "Warn!"; as a caption it splits at that "!".
    SplitCaptionHint(QStringLiteral("Warn\\!"), &caption, &hint);
    // The split does not see that the bang was escaped. The backslash left at the end of the
    // caption has nothing to escape and stays.
    EXPECT_EQ(caption, QStringLiteral("Warn\\"));
    EXPECT_EQ(hint, QString());
    EXPECT_EQ(ResolveEscapes(QStringLiteral("Warn\\!")), QStringLiteral("Warn!"));

    // A hint is cut at 999 characters; the 1500 given here are not refused.
    SplitCaptionHint(QStringLiteral("c!") + QString(1500, u'h'), &caption, &hint);
    EXPECT_EQ(hint.size(), 999);
}

TEST(IniText, ReadsSectionsAndValuesAsWritten) {
    const TIniText ini =
        TIniText::Parse(QStringLiteral("Orphan=before any section\r\n"
                                       "[Messages]\r\n"
                                       "; a comment\r\n"
                                       "  Path = C:\\dir\\, a;b=c  \r\n"
                                       "path=second one is ignored\r\n"
                                       "Empty=\r\n"
                                       "[ OTHER ]\n"
                                       "Key=v\n"
                                       "[messages]\n"
                                       "Late=merged\n"));
    // The line is trimmed as a whole and the key by itself, but the value keeps the blank after
    // the "=". The value starts at the first "=", so a later "=" or ";" is part of it, and
    // backslashes are not resolved at this level. Sections and keys ignore case, and the first of
    // two equal keys wins.
    EXPECT_EQ(ini.Value(QStringLiteral("messages"), QStringLiteral("PATH")),
              QStringLiteral(" C:\\dir\\, a;b=c"));
    // A key with nothing after the "=" is present and empty, unlike the absent keys below, which
    // give no value.
    EXPECT_EQ(ini.Value(QStringLiteral("Messages"), QStringLiteral("Empty")), QString());
    // Blanks inside the brackets do not belong to the section's name.
    EXPECT_EQ(ini.Value(QStringLiteral("Other"), QStringLiteral("key")), QStringLiteral("v"));
    // A section that appears again adds its keys to the first one, even when written in other
    // case.
    EXPECT_EQ(ini.Value(QStringLiteral("Messages"), QStringLiteral("Late")),
              QStringLiteral("merged"));
    // A key before the first section header belongs to no section and cannot be found.
    EXPECT_FALSE(ini.Value(QStringLiteral("Messages"), QStringLiteral("Orphan")));
    EXPECT_FALSE(ini.Value(QStringLiteral("Messages"), QStringLiteral("; a comment")));
    EXPECT_FALSE(ini.Value(QStringLiteral("Nowhere"), QStringLiteral("Key")));
}

TEST(ParseCrcValue, ReadsDecimalAndDollarHex) {
    EXPECT_EQ(ParseCrcValue(QStringLiteral("12345")), 12345);
    EXPECT_EQ(ParseCrcValue(QStringLiteral(" $FEE8 ")), 0xFEE8);
    // 65537 - 65536 = 1.
    EXPECT_EQ(ParseCrcValue(QStringLiteral("65537")), 1);  // taken as a 16-bit number
    // The same wrap turns -1 into 65535.
    EXPECT_EQ(ParseCrcValue(QStringLiteral("-1")), 0xFFFF);
    // One bad character spoils the whole number; the leading 12 is not kept. The result 0 is also
    // what an empty value gives.
    EXPECT_EQ(ParseCrcValue(QStringLiteral("12ab")), 0);
    EXPECT_EQ(ParseCrcValue(QString()), 0);
}

// Each test gets a new folder, so a scan finds just the files that the test wrote itself.
class LngListTest : public ::testing::Test {
  protected:
    QString Dir = NewTempDir(QStringLiteral("lng"));
    QString Path(const QString& name) const { return Dir + u'/' + name; }
};

// The checksum works on trimmed lines and passes over empty ones, so an editor or a transfer that
// changes line ends does no harm, while a change inside a line does.
TEST_F(LngListTest, ChecksumSurvivesBlanksAndLineEndsButNotAChangedCharacter) {
    const QString body = QStringLiteral(
        "[Info]\nSign=EN\nTitle=English\n[Messages]\nMsgAllRecords=All records\nHello=Hi\n");
    WriteLngFile(Path(QStringLiteral("a.lng")), body);
    // Read back after writing, so these bytes already carry the stamp. The changes below leave
    // that stamp as it is and alter the text around it.
    const QByteArray good = ReadFile(Path(QStringLiteral("a.lng")));

    struct TChange {
        const char* Note;
        // A plain function pointer, which the lambdas fit because they capture nothing. The bytes
        // are passed by value, so good stays unchanged for the next row.
        QByteArray (*Apply)(QByteArray);
        bool Valid;
    };
    const TChange changes[] = {
        {"unchanged", [](QByteArray b) { return b; }, true},
        {"blanks at line ends",
         [](QByteArray b) { return b.replace("Hello=Hi\n", "  Hello=Hi \t\n"); }, true},
        {"CRLF line ends", [](QByteArray b) { return b.replace("\n", "\r\n"); }, true},
        {"an empty line added",
         [](QByteArray b) { return b.replace("[Messages]", "\n[Messages]"); }, true},
        {"a changed character",
         [](QByteArray b) { return b.replace("All records", "All recordz"); }, false},
        {"an inner blank", [](QByteArray b) { return b.replace("All records", "All  records"); },
         false},
    };
    for (const TChange& c : changes) {
        // Each round overwrites the file from good, so changes do not add up.
        WriteFile(Path(QStringLiteral("a.lng")), c.Apply(good));
        // A new list for each round, so nothing read from the previous contents remains.
        TLngList list(Dir, QStringLiteral("*.lng"));
        ASSERT_TRUE(list.Scan());
        EXPECT_EQ(list.LanguageInfo(0)->Valid, c.Valid) << c.Note;
        // An invalid file gives the placeholder even for a key that it holds, so the message must
        // be found exactly when the file is valid.
        EXPECT_EQ(list.Message(QStringLiteral("MsgAllRecords")) != MissingText, c.Valid) << c.Note;
    }
}

TEST_F(LngListTest, AcceptsAHexadecimalCrcAndRejectsAMissingOne) {
    const QString body = QStringLiteral("[Info]\nSign=EN\nTitle=English\n");
    WriteFile(Path(QStringLiteral("a.lng")), body.toUtf8());
    // Taken from the file without a CRC line, yet it must fit b.lng, which has one: the CRC line
    // itself does not count in the checksum.
    const uint16_t crc = CrcOfTextFile(Path(QStringLiteral("a.lng")), CrcGenerator);
    // A checksum of 0 would match the missing CRC of a.lng, and the test would prove nothing.
    ASSERT_NE(crc, 0);
    // The body ends inside [Info], so the appended line falls into that section. The "$" marks the
    // number as hexadecimal.
    WriteFile(Path(QStringLiteral("b.lng")),
              (body + QStringLiteral("CRC=$") + QString::number(crc, 16)).toUtf8());

    TLngList list(Dir, QStringLiteral("*.lng"));
    ASSERT_TRUE(list.Scan());
    ASSERT_EQ(list.LanguageCount(), 2);
    EXPECT_FALSE(list.LanguageInfo(0)->Valid);  // no CRC line reads as 0
    EXPECT_TRUE(list.LanguageInfo(1)->Valid);
}

TEST_F(LngListTest, ScanListsByNameAndKeepsTheFirstCurrentEvenWhenDamaged) {
    WriteLngFile(Path(QStringLiteral("b.lng")),
                 LngBody(QStringLiteral("DE"), QStringLiteral("Deutsch")));
    // Written second but listed first, so the order comes from the name. It is damaged on purpose,
    // to show that the first place makes a file current even then.
    WriteLngFile(Path(QStringLiteral("A.lng")),
                 LngBody(QStringLiteral("EN"), QStringLiteral("English")), false);
    // Does not match the pattern and must not be counted.
    WriteLngFile(Path(QStringLiteral("c.txt")),
                 LngBody(QStringLiteral("XX"), QStringLiteral("Not one")));

    TLngList list(Dir, QStringLiteral("*.lng"));
    // No file is read by the constructor; until Scan there is no current language.
    EXPECT_EQ(list.CurrentIndex(), -1);
    EXPECT_EQ(list.Message(QStringLiteral("Hello")), MissingText);  // no language current
    ASSERT_TRUE(list.Scan());
    ASSERT_EQ(list.LanguageCount(), 2);
    EXPECT_EQ(list.LanguageInfo(0)->FileName, QStringLiteral("A.lng"));
    EXPECT_EQ(list.LanguageInfo(1)->Title, QStringLiteral("Deutsch"));
    // An index outside the list gives a null pointer on either side, so callers can pass on a -1
    // from a search and test the result.
    EXPECT_EQ(list.LanguageInfo(2), nullptr);
    EXPECT_EQ(list.LanguageInfo(-1), nullptr);

    EXPECT_EQ(list.CurrentIndex(), 0);
    EXPECT_FALSE(list.HasValidCurrent());
    EXPECT_EQ(list.Message(QStringLiteral("Hello")), MissingText);  // damaged files answer nothing

    list.Select(1);
    EXPECT_EQ(list.Message(QStringLiteral("Hello")), QStringLiteral("Hello from DE"));
    // An index outside the list leaves the earlier selection in place.
    list.Select(7);  // ignored
    EXPECT_EQ(list.CurrentIndex(), 1);
}

TEST_F(LngListTest, LookupGivesPlaceholdersForWhatIsMissing) {
    // Leaves out Title on purpose and gives one key with an escape and one with no text, for the
    // lookups below.
    WriteLngFile(Path(QStringLiteral("en.lng")),
                 QStringLiteral("[Info]\nSign=EN\n[Messages]\nNoManual=Not installed:\\n\nBlank=\n"
                                "[FrmOptions]\nSndFileDialogTitle=Choose a sound\n"));
    TLngList list(Dir, QStringLiteral("*.lng"));
    ASSERT_TRUE(list.Scan());
    ASSERT_TRUE(list.HasValidCurrent());
    EXPECT_EQ(list.Message(QStringLiteral("NoManual")),
              QStringLiteral("Not installed:") + QChar(13));
    // The key is found in any case, as in the text reader.
    EXPECT_EQ(list.Message(QStringLiteral("nomanual")),
              QStringLiteral("Not installed:") + QChar(13));
    // A key that is present but blank gives an empty text; the placeholder is for a key that is
    // absent.
    EXPECT_EQ(list.Message(QStringLiteral("Blank")), QString());
    EXPECT_EQ(list.Message(QStringLiteral("Absent")), MissingText);
    // A key of blanks is treated as absent.
    EXPECT_EQ(list.Message(QStringLiteral("  ")), MissingText);
    EXPECT_EQ(list.Lookup(QStringLiteral("FrmOptions"), QStringLiteral("SndFileDialogTitle")),
              QStringLiteral("Choose a sound"));
    // The key exists, but in another section; a lookup does not search beyond the one it is given.
    EXPECT_EQ(list.Lookup(QStringLiteral("Messages"), QStringLiteral("SndFileDialogTitle")),
              MissingText);
    // RawValue reports absence as no value, where Message and Lookup give the placeholder. Callers
    // that must tell a missing key from a text need this one.
    EXPECT_FALSE(list.RawValue(QStringLiteral("Messages"), QStringLiteral("Absent")));

    const TLngInfo* info = list.CurrentLanguage();
    EXPECT_EQ(info->Sign, QStringLiteral("EN"));
    // Fields of [Info] that the file does not give hold the placeholder too, not an empty string.
    EXPECT_EQ(info->Title, MissingText);
    EXPECT_EQ(info->TranslatorURL, MissingText);
}

TEST_F(LngListTest, TheLaterValidFileOfASignWins) {
    WriteLngFile(Path(QStringLiteral("1.lng")),
                 LngBody(QStringLiteral("EN"), QStringLiteral("First")));
    WriteLngFile(Path(QStringLiteral("2.lng")),
                 LngBody(QStringLiteral("EN"), QStringLiteral("Second")));
    WriteLngFile(Path(QStringLiteral("3.lng")),
                 LngBody(QStringLiteral("EN"), QStringLiteral("Damaged")), false);
    TLngList list(Dir, QStringLiteral("*.lng"));
    ASSERT_TRUE(list.Scan());
    // Indexes 0, 1 and 2 all carry EN. The damaged one at 2 is passed over, which leaves 1 as the
    // last valid.
    EXPECT_EQ(list.IndexOfSign(QStringLiteral("EN")), 1);
    EXPECT_EQ(list.IndexOfSign(QStringLiteral("RU")), -1);
}

TEST_F(LngListTest, AnEmptyFolderFindsNothing) {
    TLngList list(Dir, QStringLiteral("*.lng"));
    EXPECT_FALSE(list.Scan());
    EXPECT_EQ(list.CurrentIndex(), -1);
    EXPECT_EQ(list.Message(QStringLiteral("MsgNoLngFile")), MissingText);
    // A folder that does not exist gives the same answer as an empty one.
    TLngList missing(Dir + QStringLiteral("/nowhere"), QStringLiteral("*.lng"));
    EXPECT_FALSE(missing.Scan());
}

// On a first start the windows come up in the user's own language when it is
// shipped, else in English; a stored choice always wins.
TEST_F(LngListTest, TheLanguageToShowAtStart) {
    // Sign and title are the same here, as only the sign is compared.
    for (const char* sign : {"EN", "DE", "RU"})
        WriteLngFile(Path(QString::fromLatin1(sign) + QStringLiteral(".lng")),
                     LngBody(QString::fromLatin1(sign), QString::fromLatin1(sign)));
    TLngList list(Dir, QStringLiteral("*.lng"));
    ASSERT_TRUE(list.Scan());
    // The locale matters only while nothing is stored. Its language decides and not its country,
    // so de_AT gives DE, and a language without a file, or the C locale, falls back to EN. A
    // stored sign that has no file gives no choice at all: FR with de_DE shows neither DE nor EN.
    const struct {
        const char* Stored;
        const char* Locale;
        const char* Shown;  // empty: none
    } cases[] = {
        {"", "de_DE", "DE"}, {"", "de_AT", "DE"},   {"", "ru_RU", "RU"}, {"", "fr_FR", "EN"},
        {"", "C", "EN"},     {"RU", "de_DE", "RU"}, {"FR", "de_DE", ""},
    };
    for (const auto& c : cases) {
        const int index = ChooseLanguage(list, QString::fromLatin1(c.Stored),
                                         QLocale(QString::fromLatin1(c.Locale)));
        // For "no choice" the index is -1 and the pointer null, which the next line turns into an
        // empty sign.
        const TLngInfo* info = list.LanguageInfo(index);
        EXPECT_EQ(info ? info->Sign : QString(), QString::fromLatin1(c.Shown))
            << c.Stored << " " << c.Locale;
    }
    // A stored sign without a file counts as a first start where texts must show.
    const TLngInfo* shown = list.LanguageInfo(
        ChooseShownLanguage(list, QStringLiteral("FR"), QLocale(QStringLiteral("ru_RU"))));
    // Stops the test before a null pointer would be read.
    ASSERT_NE(shown, nullptr);
    EXPECT_EQ(shown->Sign, QStringLiteral("RU"));
}

TEST_F(LngListTest, AnswersMessagesForThePartsItIsGivenTo) {
    WriteLngFile(Path(QStringLiteral("en.lng")),
                 LngBody(QStringLiteral("EN"), QStringLiteral("English")));
    TLngList list(Dir, QStringLiteral("*.lng"));
    // Taken before the scan and used again after it: the reference sees the list's present state,
    // so a part can be given its lookup before any language is loaded.
    const TMessageLookup& messages = list;
    EXPECT_EQ(messages.Message(QStringLiteral("Hello")), MissingText);  // nothing scanned yet
    list.Scan();
    EXPECT_EQ(messages.Message(QStringLiteral("Hello")), QStringLiteral("Hello from EN"));
}

TEST_F(LngListTest, DamagedFilesNeverCrashTheReader) {
    // Mixes an unclosed header, a line without a key, an empty section name, a lone word, bytes
    // that are not UTF-8, a zero byte and a backslash at the very end.
    const char raw[] = "[Info\n=novalue\n[]\nSign\n\xff\xfe\x00garbage=\xc3\n[Messages]\nKey=\\";
    // The length is given because the text holds a zero byte, at which a plain C string would end.
    // The 1 taken off is the literal's own closing zero.
    const QByteArray junk(raw, sizeof(raw) - 1);
    WriteFile(Path(QStringLiteral("junk.lng")), junk);
    WriteFile(Path(QStringLiteral("empty.lng")), QByteArray());
    TLngList list(Dir, QStringLiteral("*.lng"));
    // Bad contents do not make the scan fail; both files are listed, empty.lng before junk.lng.
    ASSERT_TRUE(list.Scan());
    EXPECT_EQ(list.LanguageCount(), 2);
    EXPECT_TRUE(list.LanguageInfo(0)->Valid);  // an empty file's checksum is 0, as its missing CRC
    EXPECT_EQ(list.LanguageInfo(0)->Title, MissingText);
    // Has no CRC line either, but its contents do not add up to 0.
    EXPECT_FALSE(list.LanguageInfo(1)->Valid);
}

TEST_F(LngListTest, ALineOverTheLimitMakesTheFileUnusableAndSaysWhere) {
    // Stamped, so only the long line (line 9) stands against it.
    WriteLngFile(Path(QStringLiteral("a.lng")),
                 LngBody(QStringLiteral("EN"), QStringLiteral("English"),
                         QStringLiteral("[OrvaneMainForm]\nMnuExport=") +
                             QString(MaxTextLineBytes, u'x') + QStringLiteral("!hint\n")));
    // "MnuExport=" is 10 bytes, so with MaxTextLineBytes - 10 letters the line is exactly at the
    // limit and must still be accepted. In a.lng the same key carries the full number of letters,
    // and the line is too long.
    WriteLngFile(Path(QStringLiteral("b.lng")),
                 LngBody(QStringLiteral("DE"), QStringLiteral("Deutsch"),
                         QStringLiteral("[OrvaneMainForm]\nMnuExport=") +
                             QString(MaxTextLineBytes - 10, u'x') + u'\n'));
    // Kept in a folder of its own, apart from the language files.
    const QString diag = NewTempDir(QStringLiteral("diag")) + QStringLiteral("/errlog.txt");
    // Set before the scan, because the message is written while the files are read.
    SetDiagnosticLog(diag, StillClock());
    TLngList list(Dir, QStringLiteral("*.lng"));
    ASSERT_TRUE(list.Scan());
    // Ends the logging before the file is read back below.
    StopDiagnosticLog();

    ASSERT_EQ(list.LanguageCount(), 2);
    // The same sentence is expected in the list's Problem field and inside the log line, so the
    // user and the log are told the same.
    const QString problem = QStringLiteral("Line 9 of %1 is longer than 65536 bytes.")
                                .arg(Path(QStringLiteral("a.lng")));
    EXPECT_FALSE(list.LanguageInfo(0)->Valid);
    EXPECT_EQ(list.LanguageInfo(0)->Problem, problem);
    // The sign is in the file, but a search by sign passes over files that cannot be used.
    EXPECT_EQ(list.IndexOfSign(QStringLiteral("EN")), -1);
    EXPECT_EQ(list.Message(QStringLiteral("Hello")), MissingText);  // it is current, and unusable
    EXPECT_TRUE(ReadFile(diag).contains((QStringLiteral("Languages.Scan: ") + problem +
                                         QStringLiteral(" The language cannot be chosen."))
                                            .toUtf8()));

    // A line within the limit is fine.
    EXPECT_TRUE(list.LanguageInfo(1)->Valid);
    EXPECT_EQ(list.LanguageInfo(1)->Problem, QString());
    list.Select(1);
    // The whole value comes back; nothing is cut at a line of full length.
    EXPECT_EQ(list.Lookup(QStringLiteral("OrvaneMainForm"), QStringLiteral("MnuExport")).size(),
              MaxTextLineBytes - 10);
}

// The files we ship: each one intact, and every translation as complete as English.
TEST(ShippedLanguageFiles, AreValidAndCarryEveryEnglishKey) {
    const QString folder = SourceDataDir() + QStringLiteral("/language");
    TLngList list(folder, QStringLiteral("*.lng"));
    ASSERT_TRUE(list.Scan());
    for (int i = 0; i < list.LanguageCount(); ++i)
        EXPECT_TRUE(list.LanguageInfo(i)->Valid) << list.LanguageInfo(i)->FileName.toStdString();

    // Reads the file by simple means of its own instead of through the list, so the comparison
    // does not rest on the reader under test. Each key is stored behind its section line, as in
    // "[Messages]MsgError", so equal keys of two windows stay apart. Case counts here, though the
    // list ignores it.
    auto keysOf = [&](const QString& file) {
        QSet<QString> keys;
        QString section;
        const QString text = QString::fromUtf8(ReadFile(folder + u'/' + file));
        for (QString line : text.split(u'\n')) {
            // Also removes the carriage return that a CRLF file leaves after the split at the line
            // feed.
            line = line.trimmed();
            if (line.startsWith(u'['))
                section = line;
            else if (line.contains(u'=') && !line.startsWith(u';'))
                keys.insert(section + line.left(line.indexOf(u'=')).trimmed());
        }
        return keys;
    };
    const QSet<QString> english = keysOf(QStringLiteral("English.lng"));
    // Compared in both directions: a key missing from the translation and a key that English does
    // not have are both failures.
    for (const char* file : {"Russian.lng", "German.lng"}) {
        const QSet<QString> keys = keysOf(QString::fromLatin1(file));
        for (const QString& key : english)
            EXPECT_TRUE(keys.contains(key)) << file << " lacks " << key.toStdString();
        for (const QString& key : keys)
            EXPECT_TRUE(english.contains(key)) << file << " has an extra " << key.toStdString();
    }
    // Gathered in a set, because the order of the files does not matter here.
    const QSet<QString> signs = [&] {
        QSet<QString> s;
        for (int i = 0; i < list.LanguageCount(); ++i) s.insert(list.LanguageInfo(i)->Sign);
        return s;
    }();
    EXPECT_EQ(signs,
              (QSet<QString>{QStringLiteral("EN"), QStringLiteral("RU"), QStringLiteral("DE")}));
}

TEST(ShippedLanguageFiles, HaveEveryMessageTheProgramAsksFor) {
    // Written out by hand rather than read from a file, so a key that is missing from all
    // languages alike is still noticed. A new message joins the check by being added here.
    QStringList keys = {
        QStringLiteral("MsgAllRecords"),
        QStringLiteral("MsgNoRecords"),
        QStringLiteral("LvUserName"),
        QStringLiteral("LvConnName"),
        QStringLiteral("LvConnStart"),
        QStringLiteral("LvPhoneDuration"),
        QStringLiteral("LvRasDuration"),
        QStringLiteral("LvTxBytes"),
        QStringLiteral("LvRxBytes"),
        QStringLiteral("LvDevType"),
        QStringLiteral("LvDevName"),
        QStringLiteral("CbAdvPreset0"),
        QStringLiteral("CbAdvPreset1"),
        QStringLiteral("MsgDeletePrompt"),
        QStringLiteral("MsgDeleteCaption"),
        QStringLiteral("MsgDeleteReport"),
        QStringLiteral("MsgNoManual"),
        QStringLiteral("MsgImportCaption"),
        QStringLiteral("MsgImportReport"),
        QStringLiteral("MsgExportCaption"),
        QStringLiteral("MsgExportReport"),
        QStringLiteral("MsgNoLngFile"),
        QStringLiteral("MsgError"),
        QStringLiteral("MsgDisconnected"),
        QStringLiteral("MsgReason"),
        QStringLiteral("MsgUser"),
        QStringLiteral("RestMsg"),
        QStringLiteral("RestByMoney"),
        QStringLiteral("RestActRemind"),
        QStringLiteral("RestActDisconnect"),
        QStringLiteral("RestPhoneTime"),
        QStringLiteral("RestRASTime"),
        QStringLiteral("RestTrafficTx"),
        QStringLiteral("RestTrafficRx"),
        QStringLiteral("RestTrafficTotal"),
        QStringLiteral("RestSession"),
        QStringLiteral("RestDay"),
        QStringLiteral("RestMonth"),
        QStringLiteral("MsgAllConnections"),
        QStringLiteral("MsgOptions"),
        QStringLiteral("MsgNoHotKey"),
        QStringLiteral("MsgMinutes"),
        QStringLiteral("MsgKilobytes"),
        QStringLiteral("MsgMin"),
        QStringLiteral("MsgKb"),
        QStringLiteral("MsgPrDeletePrompt"),
        QStringLiteral("MsgMaxRestQuota"),
        QStringLiteral("MsgRestDeletePrompt"),
        QStringLiteral("WeekDayAll"),
        QStringLiteral("WeekDayNone"),
    };
    // The names are stored without their common start: "Title" becomes RepTitle.
    for (const char* report :
         {"Title",    "URL",      "Invitation", "Connection",  "AllConnections",
          "User",     "AllUsers", "Period",     "DailyPeriod", "From",
          "To",       "Date",     "Time",       "Telephone",   "RAS",
          "Transfer", "Receive",  "Total",      "Duration",    "Cost",
          "Counter"})
        keys << QStringLiteral("Rep") + QString::fromLatin1(report);
    // Adds Sound0 to Sound5 and ListSnd0 to ListSnd5.
    for (int i = 0; i < 6; ++i)
        keys << QStringLiteral("Sound%1").arg(i) << QStringLiteral("ListSnd%1").arg(i);
    // Days count from 1, unlike the sounds: WeekDay1 to WeekDay7.
    for (int i = 1; i <= 7; ++i) keys << QStringLiteral("WeekDay%1").arg(i);

    TLngList list(SourceDataDir() + QStringLiteral("/language"), QStringLiteral("*.lng"));
    ASSERT_TRUE(list.Scan());
    ASSERT_GE(list.LanguageCount(), 3);
    for (int i = 0; i < list.LanguageCount(); ++i) {
        list.Select(i);
        const std::string file = list.CurrentLanguage()->FileName.toStdString();
        // Stops at an invalid file, since each of its messages would read as the placeholder and
        // bury the cause under a failure for each key.
        ASSERT_TRUE(list.HasValidCurrent()) << file;
        for (const QString& key : keys) {
            const QString text = list.Message(key);
            // Two checks for two faults: an absent key gives the placeholder, and a key with
            // nothing after its "=" gives an empty text.
            EXPECT_NE(text, MissingText) << file << ": " << key.toStdString();
            EXPECT_FALSE(text.isEmpty()) << file << ": " << key.toStdString();
        }
        // The delete prompt is a format with one integer; the manual's path goes on its own line.
        EXPECT_EQ(list.Message(QStringLiteral("MsgDeletePrompt")).count(QStringLiteral("%d")), 1)
            << file;
        // 13 is what the escape \n gives, so the value in the file has to end with that escape.
        EXPECT_TRUE(list.Message(QStringLiteral("MsgNoManual")).endsWith(QChar(13))) << file;
    }
}

}  // namespace
