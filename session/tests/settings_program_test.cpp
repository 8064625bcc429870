// The program and its settings file: what one run chooses is there in the next, a file written by the
// program on Windows loads, profiles switch as a whole, and a damaged or read-only file costs no data.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QTimer>
#include <QWheelEvent>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <random>
#include <set>
#include <sstream>

#include <sys/stat.h>

#include "logbook/frmStatistics.h"
#include "logbook/session_log_file.h"
#include "platform/memory_sound.h"
#include "platform/private_profile.h"
#include "platform/program_folders.h"
#include "platform/wav_file.h"
#include "rig/frmRig.h"
#include "rig/frmRigSetup.h"
#include "session/frmMain.h"
#include "session/interface_language.h"
#include "session/program_start.h"
#include "session/station.h"
#include "session/tests/program_run.h"
#include "settings/frmAlarms.h"
#include "settings/frmBeacon.h"
#include "settings/frmEmailReport.h"
#include "settings/frmEqslAccount.h"
#include "settings/frmLogDirectories.h"
#include "settings/frmMacros.h"
#include "settings/frmOperator.h"
#include "settings/frmProfiles.h"
#include "settings/frmScan.h"
#include "settings/frmSoundCard.h"
#include "test_support/qt_app.h"
#include "test_support/recording_fakes.h"
#include "test_support/scratch_folder.h"
#include "test_support/shown_boxes.h"
#include "texts/text_table.h"

namespace muv {
namespace {

class SettingsProgram : public test::QtAppTest {};

TEST_F(SettingsProgram, WhatOneRunChoosesIsThereInTheNext) {
    {
        ProgramRun run;
        ASSERT_TRUE(run.started);
        EXPECT_TRUE(run.boxes.shown.empty()) << run.boxes.shown[0].text;
        frmMain& f = *run.form;
        Station& st = run.St();
        // Profile first: switching loads the new profile's settings.
        f.mnuListaUsuarios_Click(3);
        frmRig& rig = st.rig.Window();
        rig.txtRigctld1->setText("localhost:4999");
        rig.optVOX->setChecked(true);
        rig.cmdOK_Click();
        frmSoundCard& card = st.SoundCard();
        card.SetInputListIndex(1);
        card.SetOutputListIndex(1);
        card.cmdOK_Click();
        f.mnuFrequenciesList_Click(7);
        f.mnuResolucion_Click(5);
        f.imgBaudOFF2_Click();
        f.mnuColour_Click(6);
        st.settings.Operator().txtCallsign->setText("EA1ABC");
        st.settings.Operator().cmdOK_Click();
        f.Form_Unload();
    }
    const std::string text = FileText(SettingsPath());
    EXPECT_NE(text.find("NumeroUsuario=3"), std::string::npos) << text;
    {
        ProgramRun run;
        ASSERT_TRUE(run.started);
        frmMain& f = *run.form;
        Station& st = run.St();
        EXPECT_EQ(run.Ticked(f.mnuListaUsuarios), 3);
        EXPECT_EQ(f.mnuUsuario->title(), "User3");
        EXPECT_EQ(st.settings.CurrentProfile(), 3);
        EXPECT_EQ(st.rig.Window().txtRigctld1->text(), "localhost:4999");
        EXPECT_TRUE(st.rig.Window().optVOX->isChecked());
        EXPECT_EQ(st.SoundCard().InputListIndex(), 1);
        EXPECT_EQ(st.SoundCard().OutputListIndex(), 1);
        EXPECT_EQ(run.Ticked(f.mnuFrequenciesList), 7);
        EXPECT_EQ(f.txtFrecuencia->text(), "7040.0");
        EXPECT_EQ(run.Ticked(f.mnuResolucion), 5);
        EXPECT_EQ(run.Ticked(f.mnuColour), 6);
        EXPECT_TRUE(f.PictureShown("imgBaudON2"));
        EXPECT_EQ(st.settings.OperatorCallsign(), "EA1ABC");
    }
}

// The sound-card window as the operator meets it: a pick abandoned with the close box leaves the devices
// in use and the settings as they were; each opening lists the devices there are then, and the device
// chosen stays chosen where a new one has pushed it along.
TEST_F(SettingsProgram, TheSoundCardWindowForgetsAnAbandonedPickAndListsTheDevicesAtEachOpening) {
    std::vector<std::string> inputs = {"Line in", "USB"};
    std::vector<std::string> outputs = {"Speakers", "USB"};
    WriteSettings("");
    ProgramRun run(ProgramRun::Started, &inputs, &outputs);
    ASSERT_TRUE(run.started);
    frmMain& f = *run.form;
    Station& st = run.St();
    frmSoundCard& card = st.SoundCard();
    const auto next = [](QWidget* list) {
        QKeyEvent down(QEvent::KeyPress, Qt::Key_Down, Qt::NoModifier);
        QApplication::sendEvent(list, &down);
    };
    const auto stored = [&](const char* key) { return st.settings.Store().Read("Tarjeta Sonido", key, 50); };

    f.mnuTarjetaSonido_Click();
    next(card.cboTarjetaSonidoEntrada);
    next(card.cboTarjetaSonidoSalida);
    EXPECT_EQ(run.input->openedDevice, 1) << "a pick is heard at once";
    card.close();
    EXPECT_TRUE(run.input->IsOpen());
    EXPECT_EQ(run.input->openedDevice, 0);
    EXPECT_EQ(st.transmitterHost.OutputDeviceIndex(), 0) << "the next transmission's device";
    EXPECT_EQ(stored("Entrada").value_or("0"), "0");
    EXPECT_EQ(stored("Salida").value_or("0"), "0");

    f.mnuTarjetaSonido_Click();
    next(card.cboTarjetaSonidoEntrada);
    next(card.cboTarjetaSonidoSalida);
    card.cmdOK->click();
    EXPECT_EQ(stored("Entrada"), "1");
    EXPECT_EQ(run.input->openedDevice, 1);

    // A headset plugged in since. The input stays open on the device it is on (no new opening).
    inputs.insert(inputs.begin() + 1, "Headset");
    outputs.insert(outputs.begin() + 1, "Headset");
    const int opens = run.input->openCount;
    f.mnuTarjetaSonido_Click();
    ASSERT_EQ(card.cboTarjetaSonidoEntrada->count(), 3);
    ASSERT_EQ(card.cboTarjetaSonidoSalida->count(), 3);
    EXPECT_EQ(card.cboTarjetaSonidoEntrada->currentText(), "USB");
    EXPECT_EQ(card.cboTarjetaSonidoSalida->currentText(), "USB");
    EXPECT_EQ(card.SelectedInputDevice, 2);
    card.close();
    EXPECT_EQ(card.cboTarjetaSonidoEntrada->currentText(), "USB");
    EXPECT_EQ(run.input->openCount, opens);
    EXPECT_EQ(st.transmitterHost.OutputDeviceIndex(), 2);
    EXPECT_TRUE(run.boxes.shown.empty()) << run.boxes.shown[0].text;
}

// Environment variables set for a test and put back (unset) afterwards.
class EnvironmentSet {
public:
    explicit EnvironmentSet(std::vector<std::pair<std::string, std::string>> values)
        : values_(std::move(values)) {
        for (const auto& [name, value] : values_)
            ::setenv(name.c_str(), value.c_str(), 1);
    }
    ~EnvironmentSet() {
        for (const auto& value : values_)
            ::unsetenv(value.first.c_str());
    }
    EnvironmentSet(const EnvironmentSet&) = delete;
    EnvironmentSet& operator=(const EnvironmentSet&) = delete;

private:
    std::vector<std::pair<std::string, std::string>> values_;
};

// MUV_SOUND_INPUT and MUV_SOUND_OUTPUT put WAV files in place of the sound card whatever devices the
// settings hold as chosen: the program starts on the files, the sound-card window lists them, and its OK
// leaves the devices stored for the runs on the sound card.
TEST_F(SettingsProgram, WavFilesInPlaceOfTheSoundCardLeaveTheChosenDevicesStored) {
    const test::ScratchFolder scratch("muv_settings");
    const std::string heard = (scratch.Folder() / "heard.wav").string();
    const std::string sent = (scratch.Folder() / "sent.wav").string();
    ASSERT_TRUE(WriteWavFile(heard, std::vector<int16_t>(kSampleRate, 0)));
    const EnvironmentSet environment({{"MUV_SOUND_INPUT", heard}, {"MUV_SOUND_OUTPUT", sent}});
    const std::string chosen =
        "Entrada=1\r\nSalida=2\r\nDispositivo Entrada=usb_codec.monitor\r\nDispositivo Salida=usb_codec\r\n";
    WriteSettings("[Tarjeta Sonido]\r\n" + chosen);
    test::RecordingBoxes boxes;
    Station st(ProgramSoundDevices(), &boxes);
    frmMain& f = st.form;
    ASSERT_TRUE(Main(f)) << boxes.shown.at(0).text;
    EXPECT_TRUE(boxes.shown.empty());

    f.mnuTarjetaSonido->trigger();
    frmSoundCard& card = st.SoundCard();
    ASSERT_TRUE(card.isVisible());
    EXPECT_EQ(card.cboTarjetaSonidoEntrada->currentText().toStdString(), heard);
    EXPECT_EQ(card.cboTarjetaSonidoSalida->currentText().toStdString(), sent);
    QTest::mouseClick(card.cmdOK, Qt::LeftButton);
    EXPECT_FALSE(card.isVisible());
    EXPECT_TRUE(test::RunUntil([&] { return st.receiver.Input().SoundInputOpen == 1; }, 5));
    f.Form_Unload();
    const std::string text = FileText(SettingsPath());
    EXPECT_NE(text.find("[Tarjeta Sonido]\r\n" + chosen), std::string::npos) << text;
    EXPECT_TRUE(boxes.shown.empty()) << boxes.shown.at(0).text;
}

// A device stored as chosen that is gone at start (the card replaced): the box names it as the list showed
// it, and the sound-card window opens for the operator to choose a device that is there. The gone device
// is shown there as chosen, marked as not there in the operator's language: no key of the box or the
// window turns it into another device (OK with it chosen tells so and opens nothing), and after another is
// picked it can be chosen back. OK with a device that is there in one list stores that one, while the
// other list's gone device stays the one stored. OK on devices that are there goes on with the start on
// them; closing the window ends the program.
TEST_F(SettingsProgram, ADeviceGoneAtStartIsToldByItsNameAndAnotherCanBeChosen) {
    SoundDeviceList inputs{{{"default", "default"}, {"USB Audio CODEC", "alsa_input.usb"}}, {}};
    SoundDeviceList outputs{{{"default", "default"}, {"USB Audio CODEC", "alsa_output.usb"}}, {}};
    WriteSettings("");
    struct Run {
        test::ShownBoxes boxes;
        MemorySoundInput* input = nullptr;
        MemorySoundOutput* output = nullptr;
        std::unique_ptr<Station> station;
        bool started = false;
    };
    // Every box of the start is really shown and closed with the keys of a box in turn.
    const int boxKeys[] = {Qt::Key_Return, Qt::Key_Enter, Qt::Key_Space, Qt::Key_Escape};
    int boxKey = 0;
    test::ShownBoxes* boxesOfRun = nullptr;
    std::function<void(QWidget&)> answer = [&](QWidget& box) {
        boxesOfRun->whileUp = answer;  // and the next box
        test::RunEvents(300);          // read first, with the program's timers running
        test::PressKey(box, boxKeys[boxKey++ % 4]);
    };
    // The program started; `operatorAct` runs in the sound-card window when the start brings it up.
    const auto start = [&](Run& run, std::function<void(frmSoundCard&)> operatorAct) {
        auto in = std::make_unique<MemorySoundInput>(std::vector<int16_t>(kSampleRate * 5, 0));
        auto out = std::make_unique<MemorySoundOutput>();
        run.input = in.get();
        run.output = out.get();
        run.station = std::make_unique<Station>(
            SoundDevices{std::move(in), std::move(out), [&] { return inputs; }, [&] { return outputs; }},
            &run.boxes);
        Station& st = *run.station;
        boxesOfRun = &run.boxes;
        run.boxes.whileUp = answer;
        // The window is the start's to load, with the settings open: it is found once it is up.
        QTimer poll;
        QObject::connect(&poll, &QTimer::timeout, [&poll, operatorAct] {
            auto* card = dynamic_cast<frmSoundCard*>(QApplication::activeModalWidget());
            if (!card) return;
            poll.stop();
            operatorAct(*card);
            if (card->isVisible()) card->reject();
        });
        poll.start(5);
        run.started = Main(st.form);
    };
    const auto key = [](QWidget* list, int code) {
        QKeyEvent press(QEvent::KeyPress, code, Qt::NoModifier);
        QApplication::sendEvent(list, &press);
    };
    const auto stored = [](Station& st, const char* name) {
        return st.settings.Store().Read("Tarjeta Sonido", name, 256).value_or("");
    };
    const auto offered = [](const QComboBox* list) {
        std::vector<std::string> entries;
        for (int i = 0; i < list->count(); ++i)
            entries.push_back(list->itemText(i).toStdString());
        return entries;
    };
    // The program's end asks the application to quit; the next run's start, like the program's, has not
    // been asked yet.
    const auto end = [](Run& run) {
        run.station->form.Form_Unload();
        test::AsAnEvent([] {});
    };

    {
        Run run;
        start(run, [](frmSoundCard&) {});
        ASSERT_TRUE(run.started);
        frmMain& f = run.station->form;
        f.mnuTipoIdioma_Click(5);  // German
        f.mnuTarjetaSonido->trigger();
        frmSoundCard& card = run.station->SoundCard();
        key(card.cboTarjetaSonidoEntrada, Qt::Key_Down);
        key(card.cboTarjetaSonidoSalida, Qt::Key_Down);
        QTest::mouseClick(card.cmdOK, Qt::LeftButton);
        EXPECT_EQ(stored(*run.station, "Dispositivo Entrada"), "alsa_input.usb");
        EXPECT_EQ(stored(*run.station, "Dispositivo Salida"), "alsa_output.usb");
        end(run);
    }
    // The USB card replaced by another.
    inputs.devices[1] = {"Built-in Audio", "alsa_input.pci"};
    outputs.devices[1] = {"Built-in Audio", "alsa_output.pci"};
    {
        Run run;
        std::string fileAtStart;
        std::vector<std::string> inputsOffered, outputsOffered;
        const std::vector<std::string> box = {
            "Audio Device Input not available\nUSB Audio CODEC: no such device",
            "Audio Device Output not available\nUSB Audio CODEC: no such device"};
        start(run, [&](frmSoundCard& card) {
            fileAtStart = FileText(SettingsPath());
            inputsOffered = offered(card.cboTarjetaSonidoEntrada);
            outputsOffered = offered(card.cboTarjetaSonidoSalida);
            EXPECT_EQ(card.cboTarjetaSonidoEntrada->currentIndex(), 2);
            EXPECT_EQ(card.cboTarjetaSonidoSalida->currentIndex(), 2);
            // Return, Enter on the keypad, Space on OK, a click on OK; each tells, none takes a device.
            const std::function<void()> confirm[] = {
                [&] { test::PressKey(card, Qt::Key_Return); },
                [&] {
                    QKeyEvent press(QEvent::KeyPress, Qt::Key_Enter, Qt::KeypadModifier);
                    QApplication::sendEvent(card.windowHandle(), &press);
                    QKeyEvent release(QEvent::KeyRelease, Qt::Key_Enter, Qt::KeypadModifier);
                    QApplication::sendEvent(card.windowHandle(), &release);
                },
                [&] {
                    card.cmdOK->setFocus();
                    test::PressKey(card, Qt::Key_Space);
                },
                [&] { QTest::mouseClick(card.cmdOK, Qt::LeftButton); }};
            for (size_t i = 0; i < std::size(confirm); ++i) {
                SCOPED_TRACE(i);
                const size_t told = run.boxes.shown.size();
                confirm[i]();
                test::RunEvents(50);
                ASSERT_EQ(run.boxes.shown.size(), told + 2);
                EXPECT_EQ(run.boxes.shown[told].text, box[0]);
                EXPECT_EQ(run.boxes.shown[told + 1].text, box[1]);
                EXPECT_TRUE(card.isVisible());
                EXPECT_EQ(card.cboTarjetaSonidoEntrada->currentIndex(), 2);
                EXPECT_EQ(card.cboTarjetaSonidoSalida->currentIndex(), 2);
                EXPECT_FALSE(run.input->IsOpen());
                EXPECT_EQ(FileText(SettingsPath()), fileAtStart);
            }
            // Another device picked, the gone one chosen back, by keys and by the wheel.
            key(card.cboTarjetaSonidoEntrada, Qt::Key_Up);
            EXPECT_EQ(card.cboTarjetaSonidoEntrada->currentIndex(), 1);
            key(card.cboTarjetaSonidoEntrada, Qt::Key_Down);
            EXPECT_EQ(card.cboTarjetaSonidoEntrada->currentIndex(), 2);
            key(card.cboTarjetaSonidoEntrada, Qt::Key_Up);
            QWheelEvent wheel(QPointF(5, 5), card.cboTarjetaSonidoEntrada->mapToGlobal(QPointF(5, 5)), QPoint(),
                              QPoint(0, -120), Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
            QApplication::sendEvent(card.cboTarjetaSonidoEntrada, &wheel);
            EXPECT_EQ(card.cboTarjetaSonidoEntrada->currentIndex(), 2);
            // One device there chosen: OK stores it and tells of the other, whose stored device stays.
            key(card.cboTarjetaSonidoEntrada, Qt::Key_Up);
            const size_t told = run.boxes.shown.size();
            test::PressKey(card, Qt::Key_Return);
            test::RunEvents(50);
            ASSERT_EQ(run.boxes.shown.size(), told + 1);
            EXPECT_EQ(run.boxes.shown[told].text, box[1]);
            EXPECT_TRUE(card.isVisible());
            const std::string file = FileText(SettingsPath());
            EXPECT_NE(file.find("Dispositivo Entrada=alsa_input.pci\r\n"), std::string::npos) << file;
            EXPECT_NE(file.find("Dispositivo Salida=alsa_output.usb\r\n"), std::string::npos) << file;
            key(card.cboTarjetaSonidoSalida, Qt::Key_Up);
            test::PressKey(card, Qt::Key_Return);
        });
        ASSERT_GE(run.boxes.shown.size(), 2u);
        EXPECT_EQ(run.boxes.shown[0].text, box[0]);
        EXPECT_EQ(run.boxes.shown[0].title, "SoundCard Error");
        EXPECT_EQ(run.boxes.shown[1].text, box[1]);
        EXPECT_EQ(run.boxes.shown.size(), 11u);
        EXPECT_EQ(inputsOffered, (std::vector<std::string>{"default", "Built-in Audio",
                                                           "USB Audio CODEC (nicht vorhanden)"}));
        EXPECT_EQ(outputsOffered, inputsOffered);
        ASSERT_TRUE(run.started);
        EXPECT_TRUE(run.station->form.isVisible());
        EXPECT_EQ(run.input->openedDevice, 1);
        EXPECT_EQ(run.station->transmitterHost.OutputDeviceIndex(), 1) << "the next transmission's device";
        EXPECT_EQ(stored(*run.station, "Dispositivo Entrada"), "alsa_input.pci");
        EXPECT_EQ(stored(*run.station, "Dispositivo Salida"), "alsa_output.pci");
        end(run);
    }
    // That one gone too, and the window closed without OK.
    inputs.devices.pop_back();
    {
        Run run;
        bool asked = false;
        start(run, [&](frmSoundCard& card) {
            asked = true;
            test::PressKey(card, Qt::Key_Escape);
        });
        EXPECT_TRUE(asked);
        EXPECT_FALSE(run.started);
        EXPECT_TRUE(run.station->form.ProgramEnded());
        EXPECT_EQ(run.station->form.ExitCode(), 1);
        ASSERT_EQ(run.boxes.shown.size(), 1u);
        EXPECT_EQ(run.boxes.shown[0].text,
                  "Audio Device Input not available\nBuilt-in Audio: no such device");
        const std::string text = FileText(SettingsPath());
        EXPECT_NE(text.find("Dispositivo Entrada=alsa_input.pci\r\n"), std::string::npos) << text;
        EXPECT_NE(text.find("Dispositivo Salida=alsa_output.pci\r\n"), std::string::npos) << text;
    }
}

// On a computer without a sound card the start tells it in one box and ends: nothing reopens the input
// while the box is up (the band chosen at the window's load asked for that), so no second box comes up
// inside the first.
TEST_F(SettingsProgram, AStartWithoutASoundCardTellsItInOneBox) {
    test::AsAnEvent([] {});  // as the program, not asked to quit by a run before
    WriteSettings("");
    test::ShownBoxes boxes;
    size_t whileTheFirstWasUp = 0;
    boxes.whileUp = [&](QWidget&) {
        test::RunEvents(500);  // read, with the program's timers running
        whileTheFirstWasUp = boxes.shown.size();
    };
    auto in = std::make_unique<MemorySoundInput>();
    in->failingDevices = {-1, 0};
    Station st(SoundDevices{std::move(in), std::make_unique<MemorySoundOutput>(), [] { return SoundDeviceList{}; },
                            [] { return SoundDeviceList{}; }},
               &boxes);
    EXPECT_FALSE(Main(st.form));
    EXPECT_EQ(whileTheFirstWasUp, 1u) << "a box came up inside the first";
    ASSERT_EQ(boxes.shown.size(), 1u);
    EXPECT_EQ(boxes.shown[0].title, "SoundCard Error");
    test::AsAnEvent([] {});
}

TEST_F(SettingsProgram, AFileWrittenOnWindowsLoads) {
    WriteSettings(
        "[User Profiles]\r\nNumeroUsuario=2\r\n2=Portable\r\n"
        "[Fuente2]\r\nTama\xF1o= 3\r\n[Pantalla2]\r\nColor= 5\r\nResolucion= 1\r\n"
        "[Operador2]\r\nCallsign=EA1ABC\r\nName=Jos\xE9 Mar\xED"
        "a\r\nLocator=im98JM\r\n"
        "[RIG]\r\nPTT=3\r\nEnable CAT=1\r\n[Email2]\r\nOption=1\r\nServidor SMTP=smtp.example.org\r\n"
        "[SCAN2]\r\n3=1\r\nSegundos= 200\r\n[Log2]\r\nAuto Save Log Close=0\r\n");
    ProgramRun run;
    ASSERT_TRUE(run.started);
    frmMain& f = *run.form;
    Station& st = run.St();
    EXPECT_EQ(run.Ticked(f.mnuListaUsuarios), 2);
    EXPECT_EQ(f.mnuUsuario->title(), "Portable");
    EXPECT_EQ(f.mnuListaUsuarios[1]->text(), "User1");
    EXPECT_EQ(run.Ticked(f.mnuFont), 3);
    EXPECT_EQ(run.Ticked(f.mnuColour), 5);
    EXPECT_EQ(run.Ticked(f.mnuResolucion), 1);
    EXPECT_EQ(st.settings.OperatorCallsign(), "EA1ABC");
    EXPECT_EQ(st.settings.Operator().txtName->text(), QString::fromUtf8("Jos\xC3\xA9 Mar\xC3\xAD"
                                                                        "a"));
    EXPECT_EQ(st.settings.OperatorLocator(), "IM98jm");
    EXPECT_TRUE(st.rig.Window().optVOX->isChecked());
    EXPECT_FALSE(st.settings.NoInternetSelected());
    EXPECT_TRUE(st.settings.Scan().FrequencyTicked(3));
    EXPECT_EQ(st.settings.Scan().DwellValue(), 200);
    EXPECT_FALSE(st.settings.AutoSaveLogClose());
    // What the file does not hold takes the defaults.
    EXPECT_EQ(run.Ticked(f.mnuFrequenciesList), 11);
    EXPECT_EQ(run.Ticked(f.mnuTipoIdioma), 1);
}

TEST_F(SettingsProgram, AProfileSwitchSavesTheOldAndLoadsTheNewButNotTheRig) {
    WriteSettings(
        "[User Profiles]\r\n5=Contest\r\n[Operador5]\r\nCallsign=EA5ZZZ\r\n[Pantalla5]\r\nColor= 1\r\n");
    ProgramRun run;
    ASSERT_TRUE(run.started);
    frmMain& f = *run.form;
    Station& st = run.St();
    st.settings.Operator().txtCallsign->setText("EA1ABC");
    f.mnuColour_Click(7);
    st.rig.Window().txtRigctld1->setText("rig.local:4532");
    st.rig.Window().cmdOK_Click();

    f.mnuListaUsuarios_Click(5);
    EXPECT_EQ(f.mnuUsuario->title(), "Contest");
    EXPECT_EQ(st.settings.OperatorCallsign(), "EA5ZZZ");
    EXPECT_EQ(run.Ticked(f.mnuColour), 1);
    EXPECT_EQ(f.txtFrecuencia->text(), "14101.0") << "a profile that never stored a frequency";
    EXPECT_EQ(st.rig.Window().txtRigctld1->text(), "rig.local:4532") << "the rig is shared by all profiles";
    const std::string text = FileText(SettingsPath());
    EXPECT_EQ(GetProfileValue(text, "Operador", "Callsign", 50), "EA1ABC") << "saved under the old profile";
    EXPECT_EQ(GetProfileValue(text, "Pantalla", "Color", 50), "7");

    // Back again: profile 1 as it was left.
    f.mnuListaUsuarios_Click(1);
    EXPECT_EQ(st.settings.OperatorCallsign(), "EA1ABC");
    EXPECT_EQ(run.Ticked(f.mnuColour), 7);

    // The same profile again does nothing; none while transmitting.
    const std::string before = FileText(SettingsPath());
    f.mnuListaUsuarios_Click(1);
    EXPECT_EQ(FileText(SettingsPath()), before);
    st.shared.TxRxState = 1;
    f.mnuListaUsuarios_Click(5);
    st.shared.TxRxState = 0;
    EXPECT_EQ(st.settings.CurrentProfile(), 1);
    EXPECT_EQ(run.Ticked(f.mnuListaUsuarios), 1);
    ASSERT_FALSE(run.boxes.shown.empty());
    EXPECT_EQ(run.boxes.shown.back().text, "The user profile cannot be changed while transmitting.");
}

TEST_F(SettingsProgram, DamagedAndReadOnlyFilesCostNothing) {
    // Random bytes where the file should be: the program starts on the defaults and replaces nothing it
    // could not read.
    std::mt19937 rng(11);
    std::string garbage(20000, '\0');
    for (char& c : garbage)
        c = static_cast<char>(rng());
    WriteSettings(garbage);
    {
        ProgramRun run;
        ASSERT_TRUE(run.started);
        EXPECT_EQ(run.Ticked(run.form->mnuResolucion), 2);
        EXPECT_EQ(run.Ticked(run.form->mnuListaUsuarios), 1);
    }
    // Read-only: the operator is told once (at the first write), and the file stays as it was.
    const std::string kept = "[User Profiles]\r\nNumeroUsuario=9\r\n[Pantalla]\r\nColor= 4\r\n";
    WriteSettings(kept);
    ::chmod(SettingsPath().c_str(), 0400);
    {
        ProgramRun run;
        ASSERT_TRUE(run.started);
        EXPECT_EQ(run.Ticked(run.form->mnuListaUsuarios), 1) << "a profile digit out of range is profile 1";
        EXPECT_EQ(run.Ticked(run.form->mnuColour), 4);
        run.form->mnuColour_Click(2);
        run.form->Form_Unload();
        int told = 0;
        for (const auto& box : run.boxes.shown)
            if (box.title == "Settings Error") ++told;
        EXPECT_EQ(told, 1);
    }
    EXPECT_EQ(FileText(SettingsPath()), kept);
    ::chmod(SettingsPath().c_str(), 0600);

    // A file that cannot be read, or one that is no text of one byte a character: one an editor saved as
    // "Unicode" (UTF-16 with its byte-order mark, or without it, either byte order; UTF-32), or a text
    // with a NUL byte in it. The start tells why, once, on the defaults, and the file is never written
    // over.
    const std::string third = "[User Profiles]\r\nNumeroUsuario=3\r\n[Pantalla3]\r\nColor= 4\r\n";
    std::string utf16 = "\xFF\xFE", utf16le, utf16be, utf32;
    for (const char c : third) {
        utf16 += std::string{c, '\0'};
        utf16le += std::string{c, '\0'};
        utf16be += std::string{'\0', c};
        utf32 += std::string{c, '\0', '\0', '\0'};
    }
    const std::string nul =
        "the file holds NUL bytes, as one saved as UTF-16 or UTF-32 (Unicode) does, which "
        "MUV cannot read";
    for (const auto& [bytes, mode, cause] :
         {std::tuple<std::string, mode_t, std::string>{third, 0200, "the file cannot be read: "},
          {utf16, 0600, "the file is saved as UTF-16 (Unicode), which MUV cannot read"},
          {utf16le, 0600, nul},
          {utf16be, 0600, nul},
          {utf32, 0600, nul},
          {third.substr(0, 30) + '\0' + third.substr(30), 0600, nul}}) {
        WriteSettings(bytes);
        ::chmod(SettingsPath().c_str(), mode);
        {
            ProgramRun run;
            ASSERT_TRUE(run.started);
            EXPECT_EQ(run.Ticked(run.form->mnuListaUsuarios), 1) << cause;
            EXPECT_NE(run.Ticked(run.form->mnuColour), 4) << cause;
            run.form->mnuColour_Click(4);
            run.form->mnuListaUsuarios_Click(3);
            run.form->Form_Unload();
            std::vector<std::string> told;
            for (const auto& box : run.boxes.shown)
                if (box.title == "Settings Error") told.push_back(box.text);
            ASSERT_EQ(told.size(), 1u) << cause;
            EXPECT_NE(told[0].find("(" + cause), std::string::npos) << told[0];
            // The system's own words for the cause, in the desktop's language as the program has them.
            if (mode == 0200) {
                EXPECT_NE(told[0].find(std::string(std::strerror(EACCES)).substr(1) + ")"), std::string::npos)
                    << told[0];
            }
        }
        ::chmod(SettingsPath().c_str(), 0600);
        EXPECT_TRUE(FileText(SettingsPath()) == bytes) << cause;
    }
}

// A text longer than its box can hold (what the settings file gives back) is cut, and the operator hears
// of it in every settings window: a paste of a whole paragraph, or a key typed into a full box.
TEST_F(SettingsProgram, ATextCutToItsBoxIsToldInEveryWindow) {
    ProgramRun run;
    ASSERT_TRUE(run.started);
    Settings& s = run.St().settings;
    const QString paragraph = QString(361, QChar('q'));
    const std::vector<std::pair<const char*, std::function<QLineEdit*()>>> boxes = {
        {"QTH", [&] { return s.Operator().txtQTH; }},
        {"eQSL user", [&] { return s.EqslAccount().txtUsuarioEQSL; }},
        {"profile name", [&] { return s.Profiles().txtProfiles[3]; }},
        {"beacon text", [&] { return s.Beacon().txtBeacon16y8; }},
        {"CQ macro", [&] { return s.Macros().txtCQ; }},
        {"macro title", [&] { return s.Macros().txtTituloCall; }},
    };
    for (const auto& [name, find] : boxes) {
        QLineEdit* box = find();
        const int room = box->maxLength();
        ASSERT_LT(room, paragraph.size()) << name;
        run.boxes.shown.clear();
        QGuiApplication::clipboard()->setText(paragraph);
        QTest::keyClick(box, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClick(box, Qt::Key_V, Qt::ControlModifier);
        QCoreApplication::processEvents();
        EXPECT_EQ(box->text(), paragraph.left(room)) << name;
        ASSERT_EQ(run.boxes.shown.size(), 1u) << name;
        EXPECT_EQ(run.boxes.shown[0].text,
                  "This box holds at most " + std::to_string(room) + " characters: the rest was left out.");
        EXPECT_EQ(run.boxes.shown[0].title, "Text Error");
        // A few keys typed into the full box: told once more.
        QTest::keyClicks(box, "abc");
        QCoreApplication::processEvents();
        EXPECT_EQ(run.boxes.shown.size(), 2u) << name;
        // What fits goes in without a word.
        QGuiApplication::clipboard()->setText("Madrid");
        QTest::keyClick(box, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClick(box, Qt::Key_V, Qt::ControlModifier);
        QCoreApplication::processEvents();
        EXPECT_EQ(box->text(), "Madrid") << name;
        EXPECT_EQ(run.boxes.shown.size(), 2u) << name;
    }
}

// Every box with a length limit in every window, found by walking the windows' controls (the windows the
// interface texts name, the cluster-spot window and the rig set-up dialog): a paste longer than the box
// keeps what fits, and the operator is told of the rest.
TEST_F(SettingsProgram, EveryLimitedBoxOfEveryWindowTellsACut) {
    ProgramRun run;
    ASSERT_TRUE(run.started);
    Station& st = run.St();
    std::vector<std::string> silent;
    std::set<std::string> walked;
    std::set<QLineEdit*> done;
    const auto walk = [&](QWidget* window) {
        for (QLineEdit* box : window->findChildren<QLineEdit*>()) {
            const int room = box->maxLength();
            if (room >= 32767 || box->isReadOnly() || !done.insert(box).second) continue;
            // A box goes by its window's name and its own; a combo box's edit by the combo box's.
            const std::string name =
                box->window()->objectName().toStdString() + "." +
                (box->objectName().isEmpty() ? box->parentWidget()->objectName().toStdString() + ".edit"
                                             : box->objectName().toStdString());
            walked.insert(name);
            // The box takes keys, as it does when the operator can reach it.
            std::vector<QWidget*> disabled;
            for (QWidget* w = box; w; w = w->isWindow() ? nullptr : w->parentWidget())
                if (w->testAttribute(Qt::WA_ForceDisabled)) disabled.push_back(w);
            for (QWidget* w : disabled)
                w->setEnabled(true);
            const QString before = box->text();
            const QString paragraph = QString(room + 50, QChar('q'));
            run.boxes.shown.clear();
            QGuiApplication::clipboard()->setText(paragraph);
            QTest::keyClick(box, Qt::Key_A, Qt::ControlModifier);
            QTest::keyClick(box, Qt::Key_V, Qt::ControlModifier);
            QCoreApplication::processEvents();
            const bool told = run.boxes.shown.size() == 1 &&
                              run.boxes.shown[0].text.find("holds at most " + std::to_string(room) +
                                                           " characters") != std::string::npos;
            // What fits is kept (a callsign box keeps it in capitals).
            if (box->text().compare(paragraph.left(room), Qt::CaseInsensitive) != 0 || !told)
                silent.push_back(name + " (" + std::to_string(box->text().size()) + " of " +
                                 std::to_string(paragraph.size()) + " kept, " +
                                 std::to_string(run.boxes.shown.size()) + " boxes)");
            box->setText(before);
            for (QWidget* w : disabled)
                w->setEnabled(false);
        }
    };
    std::set<std::string> names{"frmEqslAccount"};
    for (const auto& [key, text] : BuiltInLanguage(1).rows)
        if (const TextKey k = SplitTextKey(key); !k.message) names.insert(std::string(k.window));
    for (const std::string& name : names)
        walk(st.LanguageWindow(name));
    walk(&st.ClusterSpot());
    bool setUp = false;
    test::AsAnEvent([&] {
        QTimer::singleShot(0, [&] {
            for (QWidget* window : QApplication::topLevelWidgets())
                if (auto* dialog = dynamic_cast<frmRigSetup*>(window); dialog && dialog->isVisible()) {
                    setUp = true;
                    walk(dialog);
                    dialog->reject();
                }
        });
        st.rig.Window().cmdConfigureRig_Click();
    });
    EXPECT_TRUE(setUp);

    std::string list;
    for (const std::string& name : silent)
        list += name + "\n";
    EXPECT_TRUE(silent.empty()) << list;
    // The walk reached the operator's callsign, the spot comments and the rig's arguments.
    for (const char* name :
         {"frmOperator.txtCallsign", "frmInternalSpot.txtComentario", "frmClusterSpot.txtComentario",
          "frmRigSetup.txtArguments1", "frmRigSetup.txtArguments2"})
        EXPECT_TRUE(walked.count(name)) << name;
}

// However many keys a save holds, the file is written once for it: at the start, at each settings
// window's OK, at a profile switch.
TEST_F(SettingsProgram, EachSaveWritesTheFileOnce) {
    WriteSettings("");
    ProgramRun run;
    ASSERT_TRUE(run.started);
    frmMain& f = *run.form;
    Station& st = run.St();
    const SettingsFile& file = st.settings.Store();
    EXPECT_EQ(file.FileWrites(), 1) << "the start";

    Settings& s = st.settings;
    const std::vector<std::pair<const char*, std::function<QPushButton*()>>> windows = {
        {"operator", [&] { return f.mnuOperator_Click(), s.Operator().cmdOK; }},
        {"macros", [&] { return f.mnuMacros_Click(), s.Macros().cmdOK; }},
        {"e-mail", [&] { return f.mnuEmail_Click(), s.EmailReport().cmdOK; }},
        {"log", [&] { return f.mnuLog_Click(), s.LogDirectories().cmdOK; }},
        {"eQSL", [&] { return f.mnuEQSL_Click(), s.EqslAccount().cmdOK; }},
        {"profiles", [&] { return f.mnuUserProfiles_Click(), s.Profiles().cmdOK; }},
        {"rig", [&] { return f.mnuRig_Click(), st.rig.Window().cmdOK; }},
        {"sound card", [&] { return f.mnuTarjetaSonido_Click(), st.SoundCard().cmdOK; }},
        {"statistics", [&] { return f.mnuEstadisticas_Click(), st.Statistics().cmdOK; }},
        {"scan", [&] { return s.ShowScan(), s.Scan().cmdOK; }},
        {"beacon", [&] { return s.ShowBeacon(), s.Beacon().cmdOK; }},
        {"alarms", [&] { return s.ShowAlarms(), s.Alarms().cmdOK; }},
    };
    for (const auto& [name, open] : windows) {
        QPushButton* ok = open();
        const int before = file.FileWrites();
        test::AsAnEvent([ok] { QTest::mouseClick(ok, Qt::LeftButton); });
        EXPECT_EQ(file.FileWrites() - before, 1) << name;
    }
    for (const int profile : {4, 1}) {
        const int before = file.FileWrites();
        test::AsAnEvent([&] { f.mnuListaUsuarios[static_cast<size_t>(profile)]->trigger(); });
        EXPECT_EQ(s.CurrentProfile(), profile);
        EXPECT_EQ(file.FileWrites() - before, 1) << "the switch to profile " << profile;
    }
    const int before = file.FileWrites();
    f.Form_Unload();
    EXPECT_EQ(file.FileWrites() - before, 1) << "the end";
    EXPECT_TRUE(run.boxes.shown.empty()) << run.boxes.shown[0].text;
}

// Text that Windows-1252 cannot hold, chosen in one run, is there in the next: a session-log folder
// named in Cyrillic, found at the start and written into at the end with no "Log Error", the received
// text in it byte for byte as the modem gave it; and an operator's name typed with a Czech letter.
TEST_F(SettingsProgram, AFolderAndANameBeyondWindows1252SurviveARestart) {
    namespace fs = std::filesystem;
    const fs::path folder = fs::path(UserDataFolder()) / "Журнал";
    fs::create_directories(folder);
    {
        ProgramRun run;
        ASSERT_TRUE(run.started);
        Station& st = run.St();
        frmLogDirectories& folders = st.settings.LogDirectories();
        folders.lblDirectorioLog->setText(QString::fromStdString(folder.string()));
        folders.chkAutoSaveLogClose->setChecked(true);
        folders.cmdOK_Click();
        frmOperator& op = st.settings.Operator();
        op.txtName->clear();
        for (const QChar ch : QString::fromUtf8("Plzeň")) {
            QKeyEvent press(QEvent::KeyPress, ch.toUpper().unicode(), Qt::NoModifier, QString(ch));
            QApplication::sendEvent(op.txtName, &press);
        }
        ASSERT_EQ(op.txtName->text(), QString::fromUtf8("Plzeň"));
        op.cmdOK_Click();
        run.form->Form_Unload();
        EXPECT_TRUE(run.boxes.shown.empty()) << run.boxes.shown[0].text;
    }
    // Windows-1252 cannot hold the folder's name: the file has it in UTF-8.
    EXPECT_EQ(GetProfileValue(FileText(SettingsPath()), "Log", "Directorio Log", 1000), folder.string());
    ProgramRun run;
    ASSERT_TRUE(run.started);
    Station& st = run.St();
    EXPECT_TRUE(run.boxes.shown.empty()) << run.boxes.shown[0].text;
    EXPECT_EQ(st.settings.SessionLogFolder(), folder.string());
    EXPECT_EQ(st.settings.Operator().txtName->text(), QString::fromUtf8("Plzeň"));
    st.sessionLog.SessionLogDirty = 1;
    st.sessionLog.SessionLogLine = "RX16: 12:00 QTH M\xE1laga";
    run.form->Form_Unload();
    EXPECT_TRUE(run.boxes.shown.empty()) << run.boxes.shown[0].text;
    EXPECT_EQ(FileText((folder / SessionLogFileName(st.shared.UtcNow)).string()),
              st.sessionLog.SessionLogText + "RX16: 12:00 QTH M\xE1laga\r\n\r\n");
}

TEST_F(SettingsProgram, TheClearScreenQuestionKeepsItsLastAnswerAsTheDefault) {
    {
        ProgramRun run;
        ASSERT_TRUE(run.started);
        Station& st = run.St();
        st.sessionLog.SessionLogLine = "RX16: CQ";
        run.boxes.answers = {BoxAnswer::Cancel};
        run.form->cmdClearScreen_Click();
        ASSERT_EQ(run.boxes.shown.size(), 1u);
        EXPECT_EQ(run.boxes.shown[0].text, "Save Log?");
        EXPECT_EQ(run.boxes.shown[0].buttons, BoxButtons::YesNoCancelDefaultNo);
        EXPECT_EQ(st.sessionLog.SessionLogLine, "RX16: CQ") << "Cancel keeps everything";
        run.boxes.answers = {BoxAnswer::Yes};
        run.form->cmdClearScreen_Click();
        EXPECT_NE(st.sessionLog.SessionLogText.find("RX16: CQ\r\n\r\nCLEAR SCREEN\r\n"), std::string::npos);
        EXPECT_EQ(st.settings.ClearSaveLogFlag, 0);
    }
    ProgramRun run;
    ASSERT_TRUE(run.started);
    run.St().sessionLog.SessionLogLine = "RX16: QRZ";
    run.boxes.answers = {BoxAnswer::No};
    run.form->cmdClearScreen_Click();
    EXPECT_EQ(run.boxes.shown.back().buttons, BoxButtons::YesNoCancel) << "Yes became the default";
    EXPECT_EQ(run.St().sessionLog.SessionLogText.find("RX16: QRZ"), std::string::npos);
    EXPECT_EQ(run.St().settings.ClearSaveLogFlag, 256);
}

}  // namespace
}  // namespace muv
