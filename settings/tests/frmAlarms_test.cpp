// The alarms window: its group under two profiles, the sound-file picker, the general alarm as a tune or a
// file with what the operator is told, the stop picture, and the volume.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QDir>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QTest>
#include <QToolButton>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "platform/private_profile.h"
#include "platform/qt/qt_text.h"
#include "settings/frmAlarms.h"
#include "test_support/qt_app.h"
#include "test_support/recording_fakes.h"
#include "test_support/recording_player.h"
#include "test_support/scratch_folder.h"

namespace muv {
namespace {

using test::RecordingPlayer;

// Records the calls the window makes to its host, in order. The stop-picture click also stops the
// window's file, so the window's stop path runs.
class RecordingHost : public AlarmsWindowHost {
public:
    AlarmPlayer& Player() override { return player; }
    bool StopPictureVisible() override { return stopPicture; }
    void SetStopPictureVisible(bool visible) override { stopPicture = visible; }
    void pctDetenerAlarma_Click() override {
        calls.push_back("pctDetenerAlarma_Click");
        // window is set by Load and stays null until then.
        if (window) window->StopAlarmFile();
    }
    void FocusTransmitWindow() override { calls.push_back("FocusTransmitWindow"); }
    void PrepareMixerForOutput() override { calls.push_back("PrepareMixerForOutput"); }
    void UnmuteWaveOut() override { calls.push_back("UnmuteWaveOut"); }
    std::string OpenSoundFileTitle() override { return "Open Sound File"; }

    RecordingPlayer player;
    bool stopPicture = false;
    std::vector<std::string> calls;
    frmAlarms* window = nullptr;
};

// The four-iterator std::equal is false when the lengths differ; otherwise each tone's hz and ms
// must match.
bool Equal(const std::vector<AlarmTone>& a, const std::vector<AlarmTone>& b) {
    return std::equal(a.begin(), a.end(), b.begin(), b.end(),
                      [](const AlarmTone& x, const AlarmTone& y) { return x.hz == y.hz && x.ms == y.ms; });
}

class AlarmsWindow : public test::QtAppTest {
protected:
    std::unique_ptr<frmAlarms> Load() {
        // Every window uses the same store, boxes, dialogs and host, so a window loaded after
        // another closes reads what that one saved.
        auto w = std::make_unique<frmAlarms>(AlarmsWindowLinks{store, boxes, dialogs, host});
        host.window = w.get();
        w->Form_Load();
        return w;
    }
    // A file of that name in the scratch folder.
    std::string File(const std::string& name) {
        const std::string path = scratch.Path(name);
        // Only four bytes are written, which is enough for the file to exist.
        std::ofstream(path) << "RIFF";
        return path;
    }

    MemoryProfileStore store;
    test::RecordingBoxes boxes;
    test::RecordingFileDialogs dialogs;
    RecordingHost host;
    test::ScratchFolder scratch{"muv_alarms"};
};

TEST_F(AlarmsWindow, TheGroupUnderTwoProfilesAndItsDefaults) {
    {
        auto w = Load();
        // These are the defaults of an empty store: cluster spot on, the other three checks off,
        // and the speaker option selected.
        EXPECT_TRUE(w->chkClusterSpot->isChecked());
        EXPECT_FALSE(w->chkCallsign->isChecked() || w->chkDXCC->isChecked() ||
                     w->chkMensajeParaMi->isChecked());
        EXPECT_TRUE(w->optSpeaker->isChecked());
        // The tune: no file, no volume, the test speaker.
        EXPECT_TRUE(w->txtArchivoSonido->isHidden() && w->cmdPathAlarma->isHidden() &&
                    w->sldVolumen->isHidden());
        EXPECT_FALSE(w->imgAltavozAlarma->isHidden());
        EXPECT_EQ(w->sldVolumen->maximum(), 100);
        EXPECT_EQ(w->sldVolumen->value(), 100) << "the player's level";

        w->chkClusterSpot->setChecked(false);
        w->chkDXCC->setChecked(true);
        w->txtArchivoSonido->setText(QString::fromUtf8("/home/op/Señal.wav"));
        w->optArchivoSonido->click();
        // The device text comes from the recording player, whichever option is selected.
        EXPECT_EQ(w->txtDeviceOutput->text(), "Speakers (hw:0,0)");
        EXPECT_FALSE(w->txtArchivoSonido->isHidden() || w->sldVolumen->isHidden());
        EXPECT_TRUE(w->imgAltavozAlarma->isHidden());
        // OK accepts the dialog and saves the group under the empty suffix, in section "Alarma".
        w->cmdOK->click();
        EXPECT_EQ(w->result(), QDialog::Accepted);
    }
    // With suffix "3" the group is saved in "Alarma3", as the reads at the end show.
    store.SetProfileSuffix("3");
    {
        auto w = Load();
        EXPECT_TRUE(w->optSpeaker->isChecked()) << "profile 3 has its own group";
        EXPECT_TRUE(w->chkClusterSpot->isChecked());
        w->chkMensajeParaMi->setChecked(true);
        w->txtArchivoSonido->setText("/tmp/three.mp3");
        // Calling the OK handler directly saves as well, as the values in "Alarma3" show.
        w->cmdOK_Click();
    }
    store.SetProfileSuffix("");
    {
        auto w = Load();
        EXPECT_FALSE(w->chkClusterSpot->isChecked());
        EXPECT_TRUE(w->chkDXCC->isChecked());
        EXPECT_FALSE(w->chkMensajeParaMi->isChecked());
        EXPECT_EQ(w->txtArchivoSonido->text(), QString("/home/op/Se\u00F1al.wav"));
        EXPECT_TRUE(w->optArchivoSonido->isChecked());
        // A profile without a file keeps the box's text; "2" or anything but "1" is the sound file.
        store.Write(store.Section("Alarma"), "Opcion Alarma", "7");
        store.SetProfileSuffix("5");
        LoadAlarmSettings(store, *w);
        EXPECT_EQ(w->txtArchivoSonido->text(), QString("/home/op/Se\u00F1al.wav"));
        EXPECT_TRUE(w->optSpeaker->isChecked());
        EXPECT_TRUE(w->txtArchivoSonido->isHidden()) << "selected as the operator would";
    }
    store.SetProfileSuffix("");
    // Checks are stored as "0" or "1", and the path with ñ reads back exactly as it was typed.
    EXPECT_EQ(store.Read("Alarma", "ClusterSpot", 10), "0");
    EXPECT_EQ(store.Read("Alarma", "DXCC", 10), "1");
    EXPECT_EQ(store.Read("Alarma", "Archivo Audio", 200), "/home/op/Señal.wav");
    EXPECT_EQ(store.Read("Alarma3", "MensajeParaMi", 10), "1");
    EXPECT_EQ(store.Read("Alarma3", "Opcion Alarma", 10), "1");
    EXPECT_EQ(store.Read("Alarma3", "Archivo Audio", 200), "/tmp/three.mp3");
}

// Until a file is chosen the box holds the home folder, where the picker opens, and a stored path is
// taken as it stands, whatever its length up to the longest the system takes, which is all the box holds
// (a longer paste is cut, and the operator told); the output device is the one the player plays on, for
// the tune as for the file, or plainly none.
TEST_F(AlarmsWindow, TheHomeFolderUntilAFileIsChosenAndTheDeviceTheAlarmPlaysOn) {
    // The default text of the box is the home folder with a trailing slash; the picker is given
    // the folder without the slash.
    const QString home = QDir::homePath() + '/';
    {
        auto w = Load();
        EXPECT_EQ(w->txtArchivoSonido->text(), home);
        EXPECT_EQ(w->txtDeviceOutput->text(), "Speakers (hw:0,0)") << "the tune plays there too";
        w->optArchivoSonido->click();
        EXPECT_EQ(w->txtDeviceOutput->text(), "Speakers (hw:0,0)");
        // One empty answer is a cancel, so the box keeps its text.
        dialogs.answers = {std::nullopt};
        w->cmdPathAlarma->click();
        ASSERT_EQ(dialogs.asked.size(), 1u);
        EXPECT_EQ(dialogs.asked[0].startFolder, QDir::homePath().toStdString());
        EXPECT_EQ(w->txtArchivoSonido->text(), home);
        w->cmdOK_Click();
        EXPECT_EQ(store.Read("Alarma", "Archivo Audio", 200), home.toStdString());
    }
    std::string typed = "/home/op/Sounds";
    // Segments are added until the path reaches 240 characters: 15, 46, 77, 108, 140, 172, 204,
    // 236, 268. Adding "/bell.wav" then gives 277 characters.
    while (typed.size() < 240)
        typed += "/Alarm sounds of the station " + std::to_string(typed.size());
    typed += "/bell.wav";
    {
        auto w = Load();
        w->optArchivoSonido->click();
        // Ctrl+A selects the home folder text, so the typed path replaces it.
        QTest::keyClick(w->txtArchivoSonido, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(w->txtArchivoSonido, QString::fromStdString(typed));
        QTest::mouseClick(w->cmdOK, Qt::LeftButton);
    }
    {
        auto again = Load();
        EXPECT_EQ(again->txtArchivoSonido->text().toStdString(), typed);
        QTest::mouseClick(again->cmdOK, Qt::LeftButton);
        // The whole path is stored on one line, with CRLF endings on both sides.
        EXPECT_NE(store.Text().find("\r\nArchivo Audio=" + typed + "\r\n"), std::string::npos);
        EXPECT_TRUE(boxes.shown.empty());
    }
    {
        auto w = Load();
        // The pasted path is longer than the box holds. The box keeps the first kPathBuffer - 1
        // characters, the count the message names.
        const std::string tooLong = "/" + std::string(kPathBuffer + 10, 'x') + ".wav";
        QApplication::clipboard()->setText(QString::fromStdString(tooLong));
        QTest::keyClick(w->txtArchivoSonido, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClick(w->txtArchivoSonido, Qt::Key_V, Qt::ControlModifier);
        // Lets the paste's handling run, including the cut and the box that reports it.
        QCoreApplication::processEvents();
        EXPECT_EQ(w->txtArchivoSonido->text().toStdString(), tooLong.substr(0, kPathBuffer - 1));
        ASSERT_EQ(boxes.shown.size(), 1u);
        EXPECT_EQ(boxes.shown[0].text, "A file path holds at most 4095 characters: the rest was left out.");
        EXPECT_EQ(boxes.shown[0].title, "File Error");
        boxes.shown.clear();
    }
    // A file written elsewhere keeps its path.
    store.Write("Alarma", "Archivo Audio", "C:\\Sonidos\\alarma.wav");
    host.player.device = std::nullopt;
    {
        auto w = Load();
        EXPECT_EQ(w->txtArchivoSonido->text(), "C:\\Sonidos\\alarma.wav");
        EXPECT_TRUE(w->optArchivoSonido->isChecked());
        // With no device, the box shows kNoDeviceText in both options.
        EXPECT_EQ(w->txtDeviceOutput->text(), frmAlarms::kNoDeviceText);
        w->optSpeaker->click();
        EXPECT_EQ(w->txtDeviceOutput->text(), frmAlarms::kNoDeviceText);
    }
}

TEST_F(AlarmsWindow, ThePickerTakesWavOrMp3ByTheirLastSuffixOnly) {
    auto w = Load();
    w->txtArchivoSonido->setText("/old/alarm.wav");
    // The picker asks again until it gets a wav or MP3 file or is cancelled. The first three
    // answers each produce a box, and the fourth is accepted whatever the case of its suffix.
    dialogs.answers = {"/m/song.ogg", "/m/song.mwav", "/m/a.wav/song", "/m/Bell.Mp3"};
    w->cmdPathAlarma->click();
    EXPECT_EQ(w->txtArchivoSonido->text(), "/m/Bell.Mp3");
    ASSERT_EQ(boxes.shown.size(), 3u);
    EXPECT_EQ(boxes.shown[0].text, "Only wav or MP3 filesType");
    EXPECT_EQ(boxes.shown[0].title, "File Error");
    EXPECT_EQ(boxes.shown[0].icon, BoxIcon::Exclamation);
    ASSERT_EQ(dialogs.asked.size(), 4u);
    EXPECT_EQ(dialogs.asked[0].title, "Open Sound File");
    EXPECT_NE(dialogs.asked[0].filter.find("*.wav"), std::string::npos);

    // A wrong file, then cancelled: the file stays.
    dialogs.answers = {"/m/x.txt", std::nullopt};
    // A wrong file followed by a cancel adds one box and leaves the chosen file as it was.
    w->cmdPathAlarma_Click();
    EXPECT_EQ(w->txtArchivoSonido->text(), "/m/Bell.Mp3");
    EXPECT_EQ(boxes.shown.size(), 4u);
    // Everything after the last dot is taken and uppercased, even across a slash. This is why
    // "/m/a.wav/song" is refused.
    EXPECT_EQ(SoundFileType("/a.b/c"), "B/C");
    EXPECT_EQ(SoundFileType("noext"), "");
}

TEST_F(AlarmsWindow, TheGeneralAlarmAndTheEventTunes) {
    auto w = Load();
    // The general alarm and the speaker image each play a tune; the first tune is the three-note
    // one.
    w->SoundAlarm();
    w->imgAltavozAlarma->click();
    ASSERT_EQ(host.player.tunes.size(), 2u);
    EXPECT_TRUE(Equal(host.player.tunes[0], {{440, 100}, {880, 300}, {440, 100}}));
    EXPECT_TRUE(host.player.files.empty());

    host.player.tunes.clear();
    // Each event image plays its own tune. Index 2 is the DXCC image's eight-note tune.
    for (QToolButton* image :
         {w->imgAltavozCluster, w->imgAltavozCallsign, w->imgAltavozDXCC, w->imgAltavozRXMessage})
        image->click();
    ASSERT_EQ(host.player.tunes.size(), 4u);
    EXPECT_TRUE(Equal(
        host.player.tunes[2],
        {{349, 100}, {698, 100}, {1048, 100}, {698, 100}, {440, 100}, {880, 100}, {1320, 100}, {440, 100}}));
}

TEST_F(AlarmsWindow, TheSoundFilePlaysOnceUntilItEndsOrIsStopped) {
    auto w = Load();
    w->optArchivoSonido->click();
    const std::string path = File("Alarm.WAV");
    w->txtArchivoSonido->setText(QString::fromStdString(path));
    // The mixer is prepared, the file plays and the stop picture is shown.
    w->SoundAlarm();
    ASSERT_EQ(host.player.files, std::vector<std::string>{path});
    EXPECT_TRUE(host.stopPicture);
    EXPECT_EQ(host.calls, std::vector<std::string>{"PrepareMixerForOutput"});
    w->SoundAlarm();
    EXPECT_EQ(host.player.files.size(), 1u) << "not while it plays";

    // End plays the file to its end: the picture is hidden and no stop is called.
    host.player.End();
    EXPECT_FALSE(host.stopPicture);
    EXPECT_EQ(host.player.stops, 0);
    w->SoundAlarm();
    EXPECT_EQ(host.player.files.size(), 2u);

    // The window closed while the file plays stops it through the stop picture.
    w->reject();
    EXPECT_EQ(host.calls.back(), "pctDetenerAlarma_Click");
    EXPECT_EQ(host.player.stops, 1);
    EXPECT_FALSE(host.stopPicture);
    EXPECT_TRUE(boxes.shown.empty());
}

TEST_F(AlarmsWindow, FilesThatCannotPlay) {
    auto w = Load();
    w->optArchivoSonido->click();
    w->txtArchivoSonido->setText(QString::fromStdString(scratch.Path("gone.mp3")));
    // A missing file shows a box with its path and leaves the window shown.
    w->SoundAlarm();
    ASSERT_EQ(boxes.shown.size(), 1u);
    EXPECT_EQ(boxes.shown[0].text, "File '" + scratch.Path("gone.mp3") + "' not found");
    EXPECT_EQ(boxes.shown[0].title, "Alarm File Error");
    EXPECT_EQ(boxes.shown[0].icon, BoxIcon::Exclamation);
    EXPECT_TRUE(w->isVisible()) << "the window is shown";
    // A folder is no file either.
    w->txtArchivoSonido->setText(QString::fromStdString(scratch.Folder().string()));
    w->SoundAlarm();
    EXPECT_EQ(boxes.shown.size(), 2u);

    // Another kind by its name, or by its content (the player's word): nothing plays, nothing is said.
    w->txtArchivoSonido->setText(QString::fromStdString(File("alarm.ogg")));
    w->SoundAlarm();
    w->txtArchivoSonido->setText(QString::fromStdString(File("song.mwav")));
    w->SoundAlarm();
    EXPECT_TRUE(host.player.files.empty());
    host.player.answer = AlarmFileResult::NotPlayable;
    w->txtArchivoSonido->setText(QString::fromStdString(File("text.wav")));
    w->SoundAlarm();
    host.player.answer = AlarmFileResult::NoDevice;
    w->SoundAlarm();
    EXPECT_EQ(host.player.files.size(), 2u);
    EXPECT_FALSE(host.stopPicture);
    EXPECT_EQ(boxes.shown.size(), 2u);
}

TEST_F(AlarmsWindow, TheVolumeIsThePlayersLevelAndTheMuteBox) {
    // The level runs from 0 to 65535: 32768 × 100 / 65535 rounds to 50, and 20 × 65535 / 100 is
    // 13107. Loading leaves the level unchanged.
    host.player.level = 32768;
    auto w = Load();
    EXPECT_EQ(w->sldVolumen->value(), 50);
    EXPECT_EQ(host.player.level, 32768);
    w->sldVolumen->setValue(20);
    EXPECT_EQ(host.player.level, 13107);
    w->sldVolumen->setValue(50);
    EXPECT_EQ(host.player.level, 32768) << "32767.5 to the even neighbour";

    w->optArchivoSonido->click();
    w->txtMute->setVisible(true);  // as the volume timer shows it over a muted card
    // Pressing the mute box unmutes the output first and then focuses the transmit window.
    // Choosing the speaker option hides the box.
    QMouseEvent press(QEvent::MouseButtonPress, QPointF(2, 2), QPointF(2, 2), Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
    QCoreApplication::sendEvent(w->txtMute, &press);
    EXPECT_EQ(host.calls, (std::vector<std::string>{"UnmuteWaveOut", "FocusTransmitWindow"}));
    w->optSpeaker->click();
    EXPECT_TRUE(w->txtMute->isHidden());
}

// On a machine without a playback device the device box says so whole, start and end, in either option,
// and a device's name shows whole too.
TEST_F(AlarmsWindow, TheDeviceBoxShowsItsWholeText) {
    host.player.device = std::nullopt;
    auto w = Load();
    // The window is shown so that the layout gives the box its real width.
    w->show();
    QLineEdit* box = w->txtDeviceOutput;
    auto expectWhole = [box](const QString& text) {
        QApplication::processEvents();
        ASSERT_EQ(box->text(), text);
        const QRect room = box->contentsRect();
        // Cursor position 0 at the left inner edge and the text's length at the right inner edge
        // mean the text is neither scrolled nor cut.
        EXPECT_EQ(box->cursorPositionAt(QPoint(room.left() + 1, room.center().y())), 0) << "the start shows";
        EXPECT_EQ(box->cursorPositionAt(QPoint(room.right() - 1, room.center().y())), text.size())
            << "the end shows";
    };
    // The speaker option is selected again at the end so that both directions of the change are
    // checked.
    for (QRadioButton* option : {w->optSpeaker, w->optArchivoSonido, w->optSpeaker}) {
        option->click();
        expectWhole(frmAlarms::kNoDeviceText);
    }
    host.player.device = "HDA Intel PCH: ALC892 Analog (hw:0,0), the card of the station's receiver";
    w->optArchivoSonido->click();
    expectWhole(QString::fromStdString(*host.player.device));
}

}  // namespace
}  // namespace muv
