// The alarms in the whole program, on a player that records what it is asked to play: the tune of a
// finished message (the own call wherever it stands, a station worked before by another logger's log),
// the general alarm from its timer (once for each arming), the stop picture, the alarm switch, the alarms
// window's group across a profile switch, and the mute warning the volume timer keeps.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QLineEdit>
#include <QMouseEvent>
#include <QRadioButton>
#include <QSlider>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "logbook/frmQsoEntry.h"
#include "platform/memory_sound.h"
#include "platform/mixer.h"
#include "platform/qt/qt_text.h"
#include "receiver/tests/receiver_rig.h"
#include "session/frmMain.h"
#include "session/program_start.h"
#include "session/station.h"
#include "session/tests/own_folders.h"
#include "session/tests/program_run.h"
#include "settings/frmAlarms.h"
#include "settings/frmLogDirectories.h"
#include "settings/frmOperator.h"
#include "test_support/qt_app.h"
#include "test_support/recording_fakes.h"
#include "test_support/recording_player.h"
#include "test_support/scratch_folder.h"

namespace muv {
namespace {

using test::RecordingPlayer;

// Reduces a recorded tune to the pitch of each tone, in order, so the tests compare tunes by pitch
// alone and ignore every other field of a tone.
std::vector<int> Pitches(const std::vector<AlarmTone>& tune) {
    std::vector<int> hz;
    for (const AlarmTone& t : tune)
        hz.push_back(t.hz);
    return hz;
}

// Builds the whole program on memory devices: 240000 silent input samples, two named input and two
// output devices, a memory mixer and a recording player. Every test first asserts that start-up
// succeeded.
class AlarmsProgram : public test::QtAppTest {
protected:
    AlarmsProgram() {
        auto player = std::make_unique<RecordingPlayer>();
        // Both raw pointers must be taken before the std::move calls below, because the
        // unique_ptrs are empty afterwards. The pointers stay valid only while the station holds
        // the player and the mixer.
        alarms = player.get();
        auto mixer = std::make_unique<MemoryMixer>();
        // The first card starts with its wave-out muted (1) at volume 6553. The volume test relies
        // on both: the mute makes the warning show, and the 6553 must still be there after the
        // timer runs.
        mixer->cards[0].values = {{{MixerLine::WaveOut, MixerControlType::Mute}, 1},
                                  {{MixerLine::WaveOut, MixerControlType::Volume}, 6553}};
        card = &mixer->cards[0];
        station = std::make_unique<Station>(
            SoundDevices{std::make_unique<MemorySoundInput>(std::vector<int16_t>(48000 * 5, 0)),
                         std::make_unique<MemorySoundOutput>(),
                         [] {
                             return std::vector<std::string>{"Line in", "USB"};
                         },
                         [] {
                             return std::vector<std::string>{"Speakers", "USB"};
                         },
                         std::move(mixer), std::move(player)},
            &boxes);
        form = &station->form;
        started = Main(*form);
    }
    // Unloads the form only if the program has not already ended, so it is never unloaded twice.
    ~AlarmsProgram() override {
        if (!form->ProgramEnded()) form->Form_Unload();
    }

    // A message has ended in the receiver with this text; its closing runs as the timer would run it.
    void CloseMessage(const std::string& text) {
        Receiver& rx = station->receiver;
        // The end reason is set before the timer runs because the closing reads it. The timer
        // handler is then called directly instead of waiting for the timer to fire.
        rx.EndReason = "STOP";
        test::SetRxText(rx, text);
        form->tmrProcesarFinal_Timer();
    }

    frmAlarms& Alarms() { return station->settings.Alarms(); }

    // Declared before station, so it is destroyed after it. The station can still write its
    // settings and logs into this test's folders while it is torn down.
    test::OwnFolders folders;  // the settings file and the logs of this test alone
    test::RecordingBoxes boxes;
    RecordingPlayer* alarms;
    MemoryMixer::Card* card;
    std::unique_ptr<Station> station;
    frmMain* form = nullptr;
    bool started = false;
    test::ScratchFolder scratch{"muv_alarms_program"};
};

// The own-call tune is 989/330 twice and the new-callsign tune is 349/698/1048/698. Unticking the
// callsign box stops the second tune. An empty files list shows that no sound file was played.
TEST_F(AlarmsProgram, AFinishedMessageSoundsTheTuneOfItsAlarm) {
    ASSERT_TRUE(started);
    station->settings.Operator().txtCallsign->setText("EA1XYZ");
    Alarms().chkMensajeParaMi->setChecked(true);
    Alarms().chkCallsign->setChecked(true);
    CloseMessage("EA1XYZ de DL1ABC pse k");
    ASSERT_EQ(alarms->tunes.size(), 1u);
    EXPECT_EQ(Pitches(alarms->tunes[0]), (std::vector<int>{989, 330, 989, 330})) << "calling me";

    CloseMessage("CQ CQ de DL1ABC k");
    ASSERT_EQ(alarms->tunes.size(), 2u);
    EXPECT_EQ(Pitches(alarms->tunes[1]), (std::vector<int>{349, 698, 1048, 698})) << "a new callsign";

    Alarms().chkCallsign->setChecked(false);
    CloseMessage("CQ CQ de DL1ABC k");
    EXPECT_EQ(alarms->tunes.size(), 2u) << "not wanted";
    EXPECT_TRUE(alarms->files.empty());
}

// The handler disarms the timer before it sounds, so one arming gives one tune.
TEST_F(AlarmsProgram, TheAlarmTimerSoundsOnceForEachArming) {
    ASSERT_TRUE(started);
    form->tmrAlarma.SetEnabled(true);
    form->tmrAlarma_Timer();
    EXPECT_FALSE(form->tmrAlarma.Enabled());
    ASSERT_EQ(alarms->tunes.size(), 1u);
    EXPECT_EQ(Pitches(alarms->tunes[0]), (std::vector<int>{440, 880, 440}));

    // A missing file: the box is up while the receiver arms the timer again for the next message, and
    // the timer fires; the alarm does not sound again from within.
    Alarms().optArchivoSonido->click();
    Alarms().txtArchivoSonido->setText(QString::fromStdString(scratch.Path("gone.wav")));
    bool offDuringTheBox = false;
    // Runs while the error box is up. It records that the timer was already off, then re-arms and
    // fires it, just as the receiver would. Exactly one box must result, so the nested firing must
    // not raise a second one.
    boxes.during = [&] {
        offDuringTheBox = !form->tmrAlarma.Enabled();
        form->tmrAlarma.SetEnabled(true);
        form->tmrAlarma_Timer();
    };
    form->tmrAlarma.SetEnabled(true);
    form->tmrAlarma_Timer();
    EXPECT_TRUE(offDuringTheBox);
    ASSERT_EQ(boxes.shown.size(), 1u);
    EXPECT_EQ(boxes.shown[0].title, "Alarm File Error");
    EXPECT_FALSE(Alarms().isHidden()) << "the window is shown";
    EXPECT_FALSE(form->tmrAlarma.Enabled());
}

// The own call matches in lower case, and when followed by /p, a question mark or a comma, or on
// its own line between CRLFs. A shorter call that is a prefix of it (EA1XY) does not match.
TEST_F(AlarmsProgram, TheOwnCallIsHeardWhateverFollowsIt) {
    ASSERT_TRUE(started);
    station->settings.Operator().txtCallsign->setText("EA1XYZ");
    Alarms().chkMensajeParaMi->setChecked(true);
    const std::vector<std::string> calls = {"qrz ea1xyz/p de dl1abc k", "EA1XYZ? de DL1ABC k",
                                            "QRZ EA1XYZ, de DL1ABC k", "CQ DX\r\nDL1ABC DE EA1XYZ\r\nK"};
    for (size_t i = 0; i < calls.size(); ++i) {
        CloseMessage(calls[i]);
        ASSERT_EQ(alarms->tunes.size(), i + 1) << calls[i];
        EXPECT_EQ(Pitches(alarms->tunes[i]), (std::vector<int>{989, 330, 989, 330})) << calls[i];
    }
    CloseMessage("EA1XY de DL1ABC k");
    EXPECT_EQ(alarms->tunes.size(), calls.size()) << "another call";
}

TEST_F(AlarmsProgram, AContactOfAnotherLoggersFileWithoutABandIsWorkedBefore) {
    ASSERT_TRUE(started);
    // Exported with the frequency alone, as many loggers do.
    const std::string log = scratch.Path("export.adi");
    // The ADIF lengths count characters: call:6 covers DL1ABC and freq:9 covers 14.072500. No band
    // field is given, so the 20M seen below must come from the frequency.
    std::ofstream(log, std::ios::binary) << "<adif_ver:5>3.1.0\n<eoh>\n"
                                            "<call:6>DL1ABC <qso_date:8>20261101 <time_on:4>1205 "
                                            "<freq:9>14.072500 <mode:4>PSK <eor>\n";
    // The file's text is saved so the test can check that loading the logbook and closing messages
    // never rewrite another logger's file.
    const std::string before = FileText(log);
    station->settings.LogDirectories().lblDirectorioADIF->setText(QString::fromStdString(log));
    station->LoadLogBook();
    Alarms().chkCallsign->setChecked(true);

    CloseMessage("CQ CQ de DL1ABC k");
    EXPECT_TRUE(alarms->tunes.empty()) << "worked before: no new-callsign alarm";
    EXPECT_NE(form->RxWindow().Text().find(" (DL1ABC: 2026/11/01 on 20M)"), std::string::npos)
        << form->RxWindow().Text();
    // Typing the partner into the destination box fills the contact window's last-band and
    // last-date fields from the same record.
    form->txtDestination->setText("DL1ABC");
    EXPECT_EQ(station->QsoEntry().txtUltimaBanda->text(), "20M");
    EXPECT_EQ(station->QsoEntry().txtUltimaFecha->text(), "2026/11/01");

    CloseMessage("CQ CQ de DL2XYZ k");
    EXPECT_EQ(alarms->tunes.size(), 1u) << "a new callsign";
    EXPECT_EQ(FileText(log), before) << "the file is left as it is";
}

TEST_F(AlarmsProgram, TheStopPictureShowsWhileAFilePlays) {
    ASSERT_TRUE(started);
    const std::string path = scratch.Path("bell.mp3");
    // Only the bytes ID3 are written. The recording player does not decode the file; it only
    // records the path it was asked to play.
    std::ofstream(path) << "ID3";
    Alarms().optArchivoSonido->click();
    Alarms().txtArchivoSonido->setText(QString::fromStdString(path));
    form->tmrAlarma_Timer();
    EXPECT_EQ(alarms->files, std::vector<std::string>{path});
    EXPECT_TRUE(form->Visible(Control::pctDetenerAlarma));
    form->pctDetenerAlarma_Click();
    EXPECT_FALSE(alarms->playing);
    EXPECT_FALSE(form->Visible(Control::pctDetenerAlarma));

    // The end of the file, heard by the player, hides it as well.
    form->tmrAlarma_Timer();
    EXPECT_TRUE(form->Visible(Control::pctDetenerAlarma));
    // The player is marked as stopped before it reports the end, so its state matches a file that
    // has finished.
    alarms->playing = false;
    alarms->FileEnded();
    EXPECT_FALSE(form->Visible(Control::pctDetenerAlarma));
}

TEST_F(AlarmsProgram, TheSwitchAndTheMenu) {
    ASSERT_TRUE(started);
    // The alarm switch is on after start-up. Each picture click turns it to the other state and
    // shows the matching picture.
    ASSERT_TRUE(station->shared.switches.alarmOn);
    form->imgONAlarm_Click();
    EXPECT_FALSE(station->shared.switches.alarmOn);
    EXPECT_TRUE(form->PictureShown("imgOFFAlarm"));
    EXPECT_FALSE(form->PictureShown("imgONAlarm"));
    form->imgOFFAlarm_Click();
    EXPECT_TRUE(station->shared.switches.alarmOn);
    EXPECT_TRUE(form->PictureShown("imgONAlarm"));

    form->mnuAlarma_Click();
    EXPECT_TRUE(Alarms().isVisible());
}

// Each profile keeps its own alarm group. Profile 4 starts from the defaults (DXCC off, cluster
// spot on, speaker chosen), and switching back to 1 and then to 4 restores what each profile had.
TEST_F(AlarmsProgram, TheWindowsGroupFollowsTheProfile) {
    ASSERT_TRUE(started);
    Alarms().chkDXCC->setChecked(true);
    Alarms().chkClusterSpot->setChecked(false);
    Alarms().optArchivoSonido->click();
    Alarms().txtArchivoSonido->setText("/home/op/one.wav");
    form->mnuListaUsuarios_Click(4);
    EXPECT_FALSE(station->settings.DXCCChecked());
    EXPECT_TRUE(station->settings.ClusterSpotChecked());
    EXPECT_TRUE(Alarms().optSpeaker->isChecked());
    Alarms().chkCallsign->setChecked(true);
    Alarms().txtArchivoSonido->setText("/home/op/four.mp3");

    form->mnuListaUsuarios_Click(1);
    EXPECT_TRUE(station->settings.DXCCChecked());
    EXPECT_FALSE(station->settings.CallsignChecked());
    EXPECT_TRUE(Alarms().optArchivoSonido->isChecked());
    EXPECT_EQ(Alarms().txtArchivoSonido->text(), "/home/op/one.wav");
    form->mnuListaUsuarios_Click(4);
    EXPECT_TRUE(station->settings.CallsignChecked());
    EXPECT_EQ(Alarms().txtArchivoSonido->text(), "/home/op/four.mp3");
}

// The alarm level follows the window's slider, not the card's volume. A level of 65535 with the
// slider at 80 gives 65535 × 80 / 100 = 52428, and the card keeps its 6553.
TEST_F(AlarmsProgram, TheVolumeTimerShowsTheMuteButLeavesTheAlarmsLevel) {
    ASSERT_TRUE(started);
    alarms->level = 65535;
    frmAlarms& w = Alarms();
    w.sldVolumen->setValue(80);
    w.optArchivoSonido->click();
    form->tmrVolumenSlider_Timer();
    EXPECT_FALSE(w.txtMute->isHidden()) << "the first card's wave-out is muted";
    EXPECT_EQ(w.sldVolumen->value(), 80) << "the card's volume is not the alarm's";
    EXPECT_EQ(alarms->level, 52428);
    EXPECT_EQ(card->values.at({MixerLine::WaveOut, MixerControlType::Volume}), 6553)
        << "the card's untouched";

    // A left press on the mute label clears the card's wave-out mute (0). The next volume tick
    // then hides the warning.
    QMouseEvent press(QEvent::MouseButtonPress, QPointF(2, 2), QPointF(2, 2), Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
    QCoreApplication::sendEvent(w.txtMute, &press);
    EXPECT_EQ(card->values.at({MixerLine::WaveOut, MixerControlType::Mute}), 0);
    form->tmrVolumenSlider_Timer();
    EXPECT_TRUE(w.txtMute->isHidden());
}

// Without a sound card (the program on memory devices, as on WAV files) the alarm has no device: the
// window says so rather than naming the transmitter's output.
TEST(AlarmsWithoutACard, TheWindowSaysTheAlarmHasNoDevice) {
    // ProgramRun starts the program without a mixer or card. With either sound option chosen, the
    // device box shows kNoDeviceText instead of the transmitter's output.
    test::EnsureApplication();
    ProgramRun run;
    ASSERT_TRUE(run.started);
    frmAlarms& w = run.St().settings.Alarms();
    w.optArchivoSonido->click();
    EXPECT_EQ(w.txtDeviceOutput->text(), frmAlarms::kNoDeviceText);
    w.optSpeaker->click();
    EXPECT_EQ(w.txtDeviceOutput->text(), frmAlarms::kNoDeviceText);
}

}  // namespace
}  // namespace muv
