// The serial port on QSerialPort. COMn is the device that the environment variable MUV_COM<n> names
// (e.g. MUV_COM3=/dev/pts/5), otherwise the n-th of the system's serial devices: ttyS*, then ttyUSB*,
// then ttyACM*, each group in the order of its numbers.
//
// While the port is open its lines, or the device on it, may key the transmitter: a guard (muv-rig-keeper
// --line-guard) holds the port with MUV and hears from MUV every second, from the event loop. When MUV
// ends without closing the port (a kill), or has not answered for 10 s (stopped with Ctrl+Z, or hung),
// the guard writes the release text and drops both lines. A port whose guard cannot be started is closed
// again at once, before any line is raised (SerialGuardError): nothing keys through a port without cover.
// So is a port whose guard ends while it is open and cannot be started again, released first.
#pragma once

#include <QSocketNotifier>
#include <QTimer>
#include <functional>
#include <memory>
#include <string>

#include "platform/comm_port.h"
#include "platform/qt/keeper_process.h"

class QSerialPort;

namespace muv {

// The device path of COM1..COM20; empty when there is none.
std::string SerialDeviceForCommPort(int port);

class QtSerialPort : public SerialPort {
public:
    QtSerialPort();
    // Closes an open port with both lines down, so that the transmitter is never left keyed.
    ~QtSerialPort() override;

    int CommPort() const override { return commPort_; }
    void SetCommPort(int port) override;
    bool RTSEnable() const override { return rts_; }
    void SetRTSEnable(bool on) override;
    bool DTREnable() const override { return dtr_; }
    void SetDTREnable(bool on) override;
    bool PortOpen() const override;
    void SetPortOpen(bool open) override;
    std::string Settings() const override { return settings_; }
    void SetSettings(const std::string& settings) override;
    void Output(const std::string& bytes) override;
    void SetReleaseText(const std::string& text) override;

    // The guard released the port while it was open, for a program that had not answered for 10 s: the
    // transmitter is no longer keyed. Called from the event loop.
    std::function<void()> ReleasedWhileSilent;
    // The guard ended while the port was open and could not be started again: the port has been released
    // (the release text written, both lines dropped) and closed. Called from the event loop, with why.
    std::function<void(const std::string&)> GuardLost;

private:
    void Open();
    void Close();
    void ApplyLine(bool rts, bool on);
    void ApplySettings();
    [[noreturn]] void Fail(const std::string& what);
    // 0, or why the guard could not be started.
    int StartGuard();
    // released: the lines are down and the guard need not touch the port.
    void StopGuard(bool released);
    void HearGuard();
    void LoseGuard(int failed);

    std::unique_ptr<QSerialPort> port_;
    int commPort_ = 1;
    bool rts_ = false;
    bool dtr_ = false;
    std::string settings_ = "9600,N,8,1";
    std::string releaseText_;
    KeeperLifeline guard_;
    std::unique_ptr<QSocketNotifier> guardSays_;
    std::string heard_;
    QTimer alive_;  // while the port is open
};

}  // namespace muv
