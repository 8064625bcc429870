// The language files: every language names every text English has (but the few it leaves out on
// purpose), in the same order, keeps the texts the program has always shown word for word, and reads
// back whatever a translator's editor did to the file without losing a line it could read.
#include <gtest/gtest.h>

#include <array>
#include <random>
#include <set>
#include <tuple>
#include <utility>

#include "test_support/mutation.h"
#include "texts/text_table.h"

namespace muv {
namespace {

// Each built-in language's file must carry English's keys in English's order, skipping only the
// listed pairs, with every kept text non-empty. English itself comes from BuiltInLanguage(1), and
// its row count is pinned here.
TEST(TextTable, EveryLanguageHasEveryTextInOrderButThoseLeftOutOnPurpose) {
    const LanguageTexts& english = BuiltInLanguage(1);
    ASSERT_EQ(english.rows.size(), 115u);
    // The pairs are a language number and a key. The number is the same one BuiltInLanguage takes
    // and is one above its index in kLanguageCodes. Languages 3 and 9 leave out two keys each; any
    // other gap fails.
    const std::set<std::pair<int, std::string>> leftOut = {{3, "frmRig.chkDigital"},
                                                           {3, "frmScan"},
                                                           {9, "frmInternalSpot.lblCall"},
                                                           {9, "frmInternalSpot.lblComentario"}};
    for (int language = 1; language <= 11; ++language) {
        // Failures inside the loop are tagged with the language's code, so one message tells which
        // of the eleven files broke.
        SCOPED_TRACE(kLanguageCodes[static_cast<size_t>(language - 1)]);
        std::vector<std::string> problems;
        const LanguageTexts texts = ParseLanguageFile(BuiltInLanguageFile(language), &problems);
        // The message is streamed only when the expectation fails, so problems.front() is read
        // only when the list has at least one entry.
        EXPECT_TRUE(problems.empty()) << problems.front();
        // `at` walks the language's own rows while the loop walks English's. It moves only on keys
        // the language must have, so a missing, extra or reordered key shows up as a mismatch at
        // that position. For example, language 3 skips frmRig.chkDigital, so its row after
        // frmRig.fraDDS must be frmRig.Image1.
        size_t at = 0;
        for (const auto& [key, text] : english.rows) {
            // A left-out key must really be absent, not just empty. It does not advance `at`,
            // because the language's rows hold nothing in its place.
            if (leftOut.count({language, key})) {
                EXPECT_EQ(texts.Find(key), nullptr) << key;
                continue;
            }
            // ASSERT rather than EXPECT, so a language with fewer rows than needed stops the test
            // instead of reading texts.rows past its end.
            ASSERT_LT(at, texts.rows.size()) << key;
            EXPECT_EQ(texts.rows[at].first, key);
            EXPECT_FALSE(texts.rows[at].second.empty()) << key;
            ++at;
        }
        // Every English key has been matched by now, so any row still beyond `at` is a key English
        // does not have.
        EXPECT_EQ(at, texts.rows.size()) << "a text English does not have";
    }
    // Numbers outside 1 to 11 give an empty table rather than a neighbouring language.
    EXPECT_TRUE(BuiltInLanguage(0).rows.empty());
    EXPECT_TRUE(BuiltInLanguage(12).rows.empty());
}

// The texts the program has always shown, word for word: blanks and odd spellings included, the Russian
// ones in Cyrillic with the words they have always had, and the few a language leaves out on purpose.
// A text a language has beyond these is its translator's to word.
constexpr const char* kLeftOut = nullptr;
// In the expect lambda below, a null text means the key must be absent. An empty text is skipped
// by its `*text` test, and that translator's wording is checked only by the start and end tests at
// the end of TheProgramsOwnWordingStaysAsItIs.
constexpr const char* kOwnChoice = "";
// Every English text, in the order the program sets them.
constexpr std::pair<const char*, const char*> kEnglish[] = {
    {"frmStatistics.fraIndicativos", "Callsigns"},
    {"frmMain.mnuDonate", "Donate"},
    {"frmAlarms.chkClusterSpot", "Cluster Spot Received"},
    {"frmAlarms.chkCallsign", "New Callsign"},
    {"frmAlarms.chkDXCC", "New DXCC"},
    {"frmAlarms.chkMensajeParaMi", "Someone is calling me"},
    {"frmAlarms.fraSonidos", "Sounds"},
    {"frmMain.mnuMenuStyle", "Menu Style"},
    {"frmMain.mnuGUI", "Preferences"},
    {"frmProfiles", "User Profiles"},
    {"frmMain.mnuUserProfiles", "User Profiles"},
    {"frmInternalSpot.lblCall", "Callsign"},
    {"frmInternalSpot.lblComentario", "Comment"},
    {"frmMain.mnuAlarma", "Alarm / Sounds"},
    {"frmMain.mnuColor", "Colour"},
    {"frmAlarms.lblVolumen", "Alarm Volume"},
    {"frmAlarms.fraAlarma", "Alarm Selection"},
    {"frmAlarms.optArchivoSonido", "Sound File"},
    {"frmAlarms.cmdPathAlarma", "OPEN"},
    {"TxtOpenSoundFile", "Open Sound File"},
    {"frmAlarms", "Alarm"},
    {"TxtFrameAcquisition", "Frame Acquisition: "},
    {"TxtFinalAcquisition", "Final Acquisition: "},
    {"TxtFrequencyShift", "Frequency Shift: "},
    {"TxtVolume", "Volume: "},
    {"TxtCpuUsage", "CPU Usage: "},
    {"TxtCpuUnavailable", "CPU Usage: Not avaiable"},
    {"frmStatistics", "Stats"},
    {"frmStatistics.fraLejano", "Farthest Contact"},
    {"frmStatistics.lblMensaje", "Message"},
    {"frmStatistics.lblDistancia", "Distance (Km)"},
    {"frmStatistics.lblDireccion", "Heading (º)"},
    {"frmStatistics.lblFecha", "Date"},
    {"frmStatistics.lblModo", "Mode"},
    {"frmStatistics.lblFrecuencia", "Frequency (Mhz)"},
    {"frmStatistics.fraShift", "Mean Frequency Shift (Hz)"},
    {"frmMain.mnuTamano", "Font Size"},
    {"frmMain.mnuEstadisticas", "Stats"},
    {"frmMain.mnuPantalla", "Resolution"},
    {"frmMain.mnuConfigure", "Configure"},
    {"frmMain.mnuMacros", "Macros"},
    {"frmMain.mnuBeacon", "Beacon"},
    {"frmMain.mnuFrequencies", "Frequencies"},
    {"frmMain.mnuHelp", "Help"},
    {"frmMain.mnuOperator", "Operator"},
    {"frmMain.mnuRig", "Rig"},
    {"frmMain.mnuTarjetaSonido", "SoundCard"},
    {"frmMain.mnuLanguage", "Language"},
    {"frmMain.mnuShortcuts", "Shortcuts"},
    {"frmMain.mnuAbout", "About"},
    {"frmMain.fraAlarma", "Alarm"},
    {"frmMain.fraSymbolRateMF", "Symbol Rate"},
    {"frmMain.fraSymbolRateHF", "Symbol Rate"},
    {"frmMain.fraBeacon", "Beacon"},
    {"frmQsoEntry.fraUltimoContacto", "Last contact"},
    {"frmQsoEntry.lblFechaHistorial", "Date"},
    {"frmQsoEntry.lblBandaHistorial", "Band"},
    {"frmQsoEntry.lblCall", "Callsign"},
    {"frmQsoEntry.lblFrecuencia", "Frequency"},
    {"frmQsoEntry.lblDistancia", "Distance"},
    {"frmQsoEntry.lblFecha", "Date"},
    {"frmQsoEntry.lblHoraON", "Time ON"},
    {"frmQsoEntry.lblHoraOFF", "Time OFF"},
    {"frmQsoEntry.lblNotas", "Notes"},
    {"frmQsoEntry.cmdGenerarADIF", "EXPORT QSO"},
    {"frmQsoEntry.lblNombre", "Name"},
    {"frmOperator", "Operator"},
    {"frmOperator.lblCallSign", "Callsign"},
    {"frmOperator.lblName", "Name"},
    {"frmEmailReport", "E-Mail Report"},
    {"frmEmailReport.fraAccount", "E-mail Account"},
    {"frmEmailReport.optNoInternet", "Internet not avaiable"},
    {"frmEmailReport.lblServer", "SMTP Server:"},
    {"frmEmailReport.lblUsuarioSMTP", "Username:"},
    {"frmEmailReport.lblEmailAddress", "Email address:"},
    {"frmEmailReport.chkAuthentication", "Authentication"},
    {"frmEmailReport.lblUser", "Username:"},
    {"frmEmailReport.fraOptions", "Report Options"},
    {"frmEmailReport.optReportUltimo", "Message received"},
    {"frmEmailReport.optReportTodo", "All my RX screen"},
    {"frmEmailReport.lblMensajeFinal", "Final Message:"},
    {"frmBeacon", "Beacon"},
    {"frmBeacon.fraBeaconTimer", "Beacon Timer"},
    {"frmBeacon.fraBeacon", "Beacon Mode"},
    {"frmBeacon.optBeaconReportMode", "Beacon + Report (BRM)"},
    {"frmBeacon.optBeaconOnlyMode", "Beacon Only (BOM)"},
    {"frmBeacon.optReportOnlyMode", "Report Only (ROM)"},
    {"frmBeacon.lblReport16y8", "Beacon Report Message"},
    {"TxtEmailSent", "Email sent"},
    {"TxtEmailError", "Error: E-mail could not be sent"},
    {"frmLogDirectories.fraDirectorioLog", "Log Folder"},
    {"frmLogDirectories.fraDirectorioADIF", "ADIF File"},
    {"frmLogDirectories.chkAutoSaveLogClose", "Save Log when you close the program"},
    {"frmLogDirectories.cmdPathLog", "PATH"},
    {"frmLogDirectories.cmdPathADIF", "PATH"},
    {"frmRig", "Rig Setup"},
    {"frmRig.fraRig", "Rig"},
    {"frmRig.chkDisableCAT", "Disable CAT"},
    {"frmRig.cmdConfigureRig", "Configure CAT"},
    {"frmRig.fraPort", "Port"},
    {"frmRig.fraDDS", "DDS Frequency USB"},
    {"frmRig.chkDigital", "Digital Mode"},
    {"frmRig.Image1", "Rig control help"},
    {"frmRig.Label2", "Hamlib documentation"},
    {"TxtRigOnline", "Rig online"},
    {"frmScan", "Scan Setup"},
    {"frmScan.fraFrequencies", "Scan Frequencies"},
    {"frmScan.lblScanTime", "Scan Time"},
    {"frmShortcuts", "Shortcuts"},
    {"frmSoundCard", "SoundCard Configuration"},
    {"frmSoundCard.lblDeviceInput", "Device Input"},
    {"frmSoundCard.lblDeviceOutput", "Device Output"},
    {"TxtDeviceNotThere", "(not there)"},
    {"frmAbout", "About MUV"},
    {"frmMacros", "Macros"},
};
// Texts of languages 2 to 11 (Spanish to Hungarian); the two own choices of the translators need only
// keep their given start and end, below.
constexpr std::pair<const char*, std::array<const char*, 10>> kAllLanguages[] = {
    {"TxtOpenSoundFile",
     {"Abrir Archivo de Sonido", "Ouvrir Fichier Son", "Apri File Musicale", "Open Sound File",
      "Open Sound File", "Open Sound File", "Open Sound File", "Откр. звуковой файл", "Open Sound File",
      "Hang Állomány Megnyítása"}},
    {"TxtFrameAcquisition",
     {"Adquisicion de Trama: ", "Acquisition de Trame: ", "Acquisizione Frame: ", "Frame-Erfassung: ",
      "Frame Acquisition: ", "Záchyt úvodních rámců: ", "Frame Acquisition: ", "Захват сигнала: ",
      "Bilberen eskuraketa: ", "Keret Vétel: "}},
    {"TxtFinalAcquisition",
     {"Adquisicion Final: ", "Acquisition Finale: ", "Acquisizione Finale: ", "Final-Erfassung: ",
      "Final Acquisition: ", "Záchyt koncových rámců: ", "Aquisição final: ", " Конец захвата: ",
      "Azken eskuraketa: ", "Végső Vétel: "}},
    {"TxtFrequencyShift",
     {"Desplazamiento: ", "Déplacement: ", "Shift Frequenza: ", "Frequenzverschiebung: ",
      "Frequentie Shift: ", "Posun frekvence: ", "Mudar frequência: ", "Разнос частот: ", "Desplazamendu: ",
      "Frekvencia Eltolás: "}},
    {"TxtVolume",
     {"Volumen: ", "Volume: ", "Volume: ", "Volumen: ", "Volume: ", "Hlasitost: ", "Volume: ", "Громкость: ",
      "Bolumen: ", "Hangerő: "}},
    {"TxtCpuUsage",
     {"Uso de CPU: ", "Utilisation du CPU: ", "Carico CPU: ", "CPU-Last: ", "CPU Gebruik: ", "Využití CPU: ",
      "Uso da CPU: ", "CPU загрузка: ", "CPUaren erabilera: ", "CPU Használat: "}},
    {"TxtCpuUnavailable",
     {"Uso de CPU: No disponible", "Utilisation du CPU: Non disponible", "Carico CPU: Non disponibile",
      "CPU-Last: Nicht verfügbar", "CPU Gebruik: Niet beschikbaar", "Využití CPU: Nedostupné",
      "Uso da CPU: Não disponível", "CPU загрузка : Не возможно", "CPUaren erabilera: Ez baliagarri",
      "CPU Használat: Nem elérhető"}},
    {"TxtEmailSent",
     {"Email enviado", "E-mail envoyé", "e-mail inviata", "E-Mail gesendet", "Email verzonden",
      "E-mail odeslán", "E-mail enviado", "Email послан", "Emaila bidalduta", "Email elküldve"}},
    {"TxtEmailError",
     {"Error: No se pudo enviar el E-mail", "Erreur: L'e-mail n'a pas pu être envoyé",
      "Errore: invio e-mail non riuscito", "Fehler: E-Mail konnte nicht gesendet werden",
      "Fout: E-mail kan niet verzonden worden", "Chyba: e-mail nelze odeslat",
      "Erro: O e-mail não pode ser enviado", "Ошибка: E-mail не послан", "Okerra: Ezin bidaldu E-maila",
      "Hiba: E-mail küldése nem sikerült"}},
    {"frmMain.mnuLanguage",
     {"Idioma", "Langue", "Lingua", "Sprache", "Taal", "Jazyk", "Idioma", "Language", "Hizkuntza", "Nyelv"}},
    {"frmMain.mnuMenuStyle",
     {"Estilo Menús", "Style du Menu", "Stile Menu", "Menu Style", "Menu Style", "Menu Style", "Menu Style",
      "Стили меню", "Menu Style", "Menu Style"}},
    {"frmMain.mnuAbout",
     {"Acerca De", "A propos De", "Su MUV", "Über", "Over", "O programu", "Aobre", "О программе",
      "-ren gainean", "Névjegy"}},
    {"frmAbout",
     {"Acerca de MUV", "A propos de MUV", "Su MUV", "Über MUV", "Over MUV", "O módu MUV", "Sobre o MUV",
      "О MUV", "MUVeren gainean", "Névjegy MUV"}},
    {"frmScan",
     {"Scan Setup", kLeftOut, "Configura Scansione", "Scan Einrichtung", "Scan instellingen",
      "Nastavení skanování", "Configuração do Scan", "Установки сканирование", "Eskaner Setup",
      "Keresés Beállítás"}},
    {"frmRig.chkDigital",
     {"Modo Digital", kLeftOut, "Modo Digitale", "Digital-Modus", "Digitale Modus", "Mód digitální",
      "Modo Digital", "Режим DIGITAL", "Digital-modua", "Digitális Mód"}},
    {"frmInternalSpot.lblCall",
     {"Indicativo", "Indicatif", "Indicativo", "Callsign", "Callsign", "Callsign", "Callsign", kLeftOut,
      "Callsign", "Hívójel"}},
    {"frmStatistics.lblDireccion",
     {"Direccion (º)", "Azimut (º)", "Corso (º)", "Kurs (º)", "Antennerichting (°)", "Předmět (º)",
      "Direção (º)", "Азимут(º)", "Norabide (º)", kOwnChoice}},
    {"frmRig.fraDDS",
     {kOwnChoice, "DDS Fréquence USB", "Frequenza DDS USB", "DDS Frequenz USB", "DDS Frequentie USB",
      "USB frekvence DDS", "DDS Frequency USB", "DDS частота USB", "DDS Frekuentzia USB",
      "DDS Frekvencia USB"}},
};
// Single texts of one language.
constexpr std::tuple<int, const char*, const char*> kOneLanguage[] = {
    {2, "frmMain.mnuAlarma", "Alarma / Sonidos"},
    {2, "frmEmailReport.lblUser", "Usuario:"},
    {9, "frmMain.mnuUserProfiles", "Профили пользователей"},
    {9, "frmProfiles", "Профили пользователей"},
    {9, "frmMain.mnuColor", "Цвет"},
    {9, "frmEmailReport", "E-Mail рапорт"},
    {9, "frmInternalSpot.lblComentario", kLeftOut},
    {9, "frmMain.mnuHelp", "Помощь"},
    {9, "frmBeacon.optReportOnlyMode", "Только рапорт (ROM)"},
    {9, "frmMain.mnuBeacon", "Маяк"},
    {9, "frmMain.fraBeacon", "Маяк"},
    {9, "frmBeacon", "Маяк"},
};

// English is checked row by row against kEnglish, both key and text. kAllLanguages holds the
// listed keys of languages 2 to 11, and kOneLanguage holds single texts of one language each.
TEST(TextTable, TheProgramsOwnWordingStaysAsItIs) {
    // There are three cases: a null text requires the key to be missing, an empty text is not
    // checked, and any other text must match the built-in one exactly.
    auto expect = [](int language, const char* key, const char* text) {
        const std::string* has = BuiltInLanguage(language).Find(key);
        // The language's code and the key go into every failure message, so a wrong word points at
        // its file and line.
        const std::string where = std::string(kLanguageCodes[static_cast<size_t>(language - 1)]) + " " + key;
        if (!text) {
            EXPECT_EQ(has, nullptr) << where;
        } else if (*text) {
            // A missing key compares as "(missing)", so it fails with a readable value instead of
            // dereferencing a null pointer.
            EXPECT_EQ(has ? *has : "(missing)", text) << where;
        }
    };
    const LanguageTexts& english = BuiltInLanguage(1);
    // The sizes must agree before indexing, so English can neither gain nor lose a text unnoticed.
    ASSERT_EQ(english.rows.size(), std::size(kEnglish));
    for (size_t i = 0; i < std::size(kEnglish); ++i) {
        EXPECT_EQ(english.rows[i].first, kEnglish[i].first);
        expect(1, kEnglish[i].first, kEnglish[i].second);
    }
    // Slot i of each array belongs to language i + 2: slot 0 is language 2, and slot 9 is language
    // 11.
    for (const auto& [key, texts] : kAllLanguages)
        for (size_t i = 0; i < texts.size(); ++i)
            expect(static_cast<int>(i) + 2, key, texts[i]);
    for (const auto& [language, key, text] : kOneLanguage)
        expect(language, key, text);
    // These are the two entries marked kOwnChoice in kAllLanguages: language 2's frmRig.fraDDS and
    // language 11's frmStatistics.lblDireccion. Only their start and end are fixed.
    const std::string dds = *BuiltInLanguage(2).Find("frmRig.fraDDS");
    EXPECT_TRUE(dds.starts_with("DDS ") && dds.ends_with(" USB")) << dds;
    const std::string heading = *BuiltInLanguage(11).Find("frmStatistics.lblDireccion");
    EXPECT_TRUE(heading.starts_with("Irányszög (") && heading.ends_with(")")) << heading;
}

// Czech and Hungarian are written in their own letters, never in the look-alikes (ù for ů, õ or ô for ő,
// û for ű, ø for ř, ì for ě) that a text passed through another code page comes back with.
TEST(TextTable, CzechAndHungarianTextsAreInTheirOwnLetters) {
    // These are the non-ASCII letters each language may use. Language 7 has the Czech set and
    // language 11 the Hungarian set. Any other multi-byte character in those files fails, except
    // "º", which is allowed below.
    const std::pair<int, std::string> alphabets[] = {
        {7, "áčďéěíňóřšťúůýžÁČĎÉĚÍŇÓŘŠŤÚŮÝŽ"},
        {11, "áéíóöőúüűÁÉÍÓÖŐÚÜŰ"},
    };
    // Each text is walked one UTF-8 character at a time, not byte by byte, so a two-byte letter is
    // compared as a whole against the alphabet string.
    for (const auto& [language, letters] : alphabets)
        for (const auto& [key, text] : BuiltInLanguage(language).rows)
            for (size_t i = 0; i < text.size();) {
                const auto lead = static_cast<unsigned char>(text[i]);
                // The length comes from the lead byte, following UTF-8: below 0x80 is one byte
                // (ASCII), below 0xE0 two, below 0xF0 three, and anything else four. For example,
                // "ř" begins with 0xC5 and so spans two bytes.
                const size_t length = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
                const std::string character = text.substr(i, length);
                // ASCII always passes, and "º" is allowed as well, because the heading label uses
                // it. Only other multi-byte characters must be found in the language's alphabet.
                EXPECT_TRUE(length == 1 || character == "º" || letters.find(character) != std::string::npos)
                    << kLanguageCodes[static_cast<size_t>(language - 1)] << " " << key << ": " << character
                    << " in \"" << text << "\"";
                // Stepping by the character's length keeps `i` on lead bytes, so a continuation
                // byte is never read as the start of a character.
                i += length;
            }
}

TEST(TextTable, AnEditedFileIsReadLineByLineAndTellsWhatItCouldNotRead) {
    std::vector<std::string> problems;
    const LanguageTexts t = ParseLanguageFile(
        "# comment\r\n\r\nfrmMain.mnuHelp = \"Help \"\r\nno equals\r\nfrmMain.mnuHelp = \"again\"\r\n"
        "frm Main = \"x\"\r\nTxtVolume = unquoted\r\n  frmAbout=\"About \"MUV\"\"  \r\nTxtVolume = \"\"",
        &problems);
    ASSERT_EQ(t.rows.size(), 3u);
    EXPECT_EQ(*t.Find("frmMain.mnuHelp"), "Help ");
    // Blanks around the line and around '=' are dropped. The value runs from the first quote to
    // the last, so quotes inside it stay.
    EXPECT_EQ(*t.Find("frmAbout"), "About \"MUV\"");
    // An empty quoted value is a valid text, not a problem. The last line needs no line end to be
    // read.
    EXPECT_EQ(*t.Find("TxtVolume"), "");
    EXPECT_EQ(problems.size(), 4u);
    EXPECT_EQ(problems[0].rfind("line 4:", 0), 0u) << problems[0];
}

// This test checks that parsing damaged files never crashes or misbehaves, rather than what it
// reads.
TEST(TextTable, RandomAndMutatedFilesNeverFail) {
    // The fixed seed makes every run mutate the same way, so a failing round can be reproduced.
    std::mt19937 rng(7);
    // Language 2's real file is the starting point, so the mutations hit genuine keys, quotes and
    // line ends.
    const std::string base(BuiltInLanguageFile(2));
    for (int round = 0; round < 2000; ++round) {
        std::string file = base;
        // Each round applies 1 to 20 mutations (rng() % 20 gives 0 to 19, plus 1). MutateText is
        // given the file's own syntax characters: '=', quote, newline, '#', CR, a blank and 'x'.
        test::MutateText(file, rng, 1 + static_cast<int>(rng() % 20), 39, "=\"\n#\r x");
        std::vector<std::string> problems;
        const LanguageTexts t = ParseLanguageFile(file, &problems);
        // However the file is damaged, the number of rows stays bounded.
        EXPECT_LE(t.rows.size(), 200u);
        std::set<std::string> keys;
        // A damaged file may repeat a key on many lines, but the table still holds each key once
        // at most.
        for (const auto& row : t.rows)
            EXPECT_TRUE(keys.insert(row.first).second) << "a key kept twice";
    }
}

}  // namespace
}  // namespace muv
