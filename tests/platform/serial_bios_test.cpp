// The emulated serial services over a pseudo-terminal: the initialisation
// byte becomes the terminal's settings, bytes pass unchanged both ways, and a
// port that cannot be opened answers with the time-out bit.
#include "platform/serial_bios.h"

#include <fcntl.h>
#include <gtest/gtest.h>

#include "support/test_machine.h"
#include <poll.h>
#include <pty.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <string>

#include "platform/interrupts.h"

namespace bureau::platform {
namespace {

using namespace std::chrono_literals;

constexpr int kPort = 2;

class SerialBios : public ::testing::Test {
 protected:
  void SetUp() override {
    char name[256] = {};
    ASSERT_EQ(openpty(&master_, &slave_, name, nullptr, nullptr), 0);
    SetSerialDevicePath(testing::TestMachine(), kPort, name);
    SetSerialTimeout(testing::TestMachine(), 100ms);
  }
  void TearDown() override {
    CloseSerialPorts(testing::TestMachine());
    SetSerialDevicePath(testing::TestMachine(), kPort, std::nullopt);
    SetSerialTimeout(testing::TestMachine(), std::nullopt);
    close(master_);
    close(slave_);
  }

  static InterruptRegisters Call(int port, int ah, int al) {
    InterruptRegisters regs;
    regs.ax = static_cast<std::uint16_t>(ah << 8 | al);
    regs.dx = static_cast<std::uint16_t>(port);
    EXPECT_EQ(CallInterrupt(testing::TestMachine(), 0x14, regs), 0);  // the serial services never set the carry
    return regs;
  }

  int master_ = -1;
  int slave_ = -1;
};

TEST(SerialInitByte, GivesBaudParityStopBitsAndWordLength) {
  struct Case {
    int byte;
    speed_t baud;
    tcflag_t size;
    bool parity, odd, two_stop;
  };
  const Case cases[] = {
      {0xE3, B9600, CS8, false, false, false},  // 9600 baud, no parity, 1 stop bit, 8 bits
      {0x1A, B110, CS7, true, false, false},    // 110, even, 1, 7
      {0x4F, B300, CS8, true, true, true},      // 300, odd, 2, 8
      {0xB0, B2400, CS5, false, false, false},  // 2400, parity 2 = none, 1, 5
      {0x65, B600, CS6, false, false, true},    // 600, none, 2, 6
      {0x3E, B150, CS7, true, false, true},     // 150, even, 2, 7
      {0x83, B1200, CS8, false, false, false},  // 1200
      {0xDB, B4800, CS8, true, false, false},   // 4800, even
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("byte " + std::to_string(c.byte));
    termios t{};
    // Start from the opposite of everything, so that each field is set.
    cfsetospeed(&t, B38400);
    cfsetispeed(&t, B38400);
    t.c_cflag |= CREAD | CLOCAL | PARENB | PARODD | CSTOPB | (c.size == CS5 ? CS8 : CS5);
    ApplySerialInitByte(t, static_cast<std::uint8_t>(c.byte));
    EXPECT_EQ(cfgetospeed(&t), c.baud);
    EXPECT_EQ(cfgetispeed(&t), c.baud);
    EXPECT_EQ(t.c_cflag & CSIZE, c.size);
    EXPECT_EQ((t.c_cflag & PARENB) != 0, c.parity);
    EXPECT_EQ((t.c_iflag & INPCK) != 0, c.parity);  // parity errors are checked
    if (c.parity) {
      EXPECT_EQ((t.c_cflag & PARODD) != 0, c.odd);
    }
    EXPECT_EQ((t.c_cflag & CSTOPB) != 0, c.two_stop);
    EXPECT_EQ(t.c_cflag & (CREAD | CLOCAL), static_cast<tcflag_t>(CREAD | CLOCAL));
  }
}

// A pseudo-terminal keeps 8 bits and no parity whatever it is told, so only
// speed, stop bits and raw mode show on it.
TEST_F(SerialBios, InitialisationConfiguresTheDevice) {
  const struct {
    int byte;
    speed_t baud;
    bool two_stop;
  } cases[] = {{0xE3, B9600, false}, {0x4F, B300, true}, {0x1A, B110, false}, {0xA7, B2400, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE("byte " + std::to_string(c.byte));
    const InterruptRegisters regs = Call(kPort, 0, c.byte);
    EXPECT_EQ(regs.ah() & kLineTimeOut, 0);
    termios t{};
    ASSERT_EQ(tcgetattr(slave_, &t), 0);
    EXPECT_EQ(cfgetospeed(&t), c.baud);
    EXPECT_EQ((t.c_cflag & CSTOPB) != 0, c.two_stop);
    // Raw bytes: no echo, no line editing, no translation either way.
    EXPECT_EQ(t.c_lflag & (ICANON | ECHO | ISIG), 0u);
    EXPECT_EQ(t.c_oflag & OPOST, 0u);
    EXPECT_EQ(t.c_iflag & (ICRNL | IXON | ISTRIP), 0u);
  }
}

TEST_F(SerialBios, EveryByteValuePassesUnchangedBothWays) {
  Call(kPort, 0, 0xE3);
  for (int c = 0; c < 256; ++c) {
    const InterruptRegisters sent = Call(kPort, 1, c);
    ASSERT_EQ(sent.ah() & kLineTimeOut, 0) << c;
    unsigned char got = 0;
    ASSERT_EQ(read(master_, &got, 1), 1) << c;
    ASSERT_EQ(got, c);
  }
  for (int c = 0; c < 256; ++c) {
    const unsigned char byte = static_cast<unsigned char>(c);
    ASSERT_EQ(write(master_, &byte, 1), 1);
    const InterruptRegisters received = Call(kPort, 2, 0);
    ASSERT_EQ(received.ah(), 0) << c;
    ASSERT_EQ(received.al(), c);
  }
}

TEST_F(SerialBios, StatusShowsWaitingDataAndAnEmptyTransmitter) {
  Call(kPort, 0, 0xE3);
  InterruptRegisters status = Call(kPort, 3, 0);
  EXPECT_EQ(status.ah() & kLineDataReady, 0);
  EXPECT_EQ(status.ah() & (kLineHoldingEmpty | kLineShiftEmpty), kLineHoldingEmpty | kLineShiftEmpty);
  ASSERT_EQ(write(master_, "x", 1), 1);
  pollfd p{slave_, POLLIN, 0};
  ASSERT_EQ(poll(&p, 1, 2000), 1);
  status = Call(kPort, 3, 0);
  EXPECT_EQ(status.ah() & kLineDataReady, kLineDataReady);
  EXPECT_EQ(status.ah() & kLineTimeOut, 0);
}

TEST_F(SerialBios, ReceiveTimesOutWhenNothingArrives) {
  Call(kPort, 0, 0xE3);
  const auto start = std::chrono::steady_clock::now();
  const InterruptRegisters regs = Call(kPort, 2, 0);
  EXPECT_EQ(regs.ah(), kLineTimeOut);
  EXPECT_GE(std::chrono::steady_clock::now() - start, 90ms);
}

TEST_F(SerialBios, ReceiveFailsAtOnceWhenTheOtherSideHangsUp) {
  SetSerialTimeout(testing::TestMachine(), 60s);  // a hang-up must not wait for the time-out
  Call(kPort, 0, 0xE3);
  close(master_);
  master_ = -1;
  EXPECT_EQ(Call(kPort, 2, 0).ah(), kLineTimeOut);
}

TEST_F(SerialBios, PortThatCannotBeOpenedAnswersWithTheTimeOutBit) {
  const std::string not_a_terminal = ::testing::TempDir() + std::to_string(getpid()) + "_serial_plain_file";
  close(open(not_a_terminal.c_str(), O_CREAT | O_WRONLY, 0644));
  for (const std::string& path : {std::string("/nonexistent/ttyS9"), not_a_terminal}) {
    SCOPED_TRACE(path);
    SetSerialDevicePath(testing::TestMachine(), kPort, path);
    for (int service = 0; service <= 4; ++service) {
      EXPECT_EQ(Call(kPort, service, 0xE3).ah(), kLineTimeOut) << service;
    }
    EXPECT_EQ(Call(kPort, 0, 0xE3).al(), 0);  // no modem status
  }
  unlink(not_a_terminal.c_str());
}

TEST_F(SerialBios, ChangingThePathReopensThePort) {
  Call(kPort, 0, 0xE3);
  SetSerialDevicePath(testing::TestMachine(), kPort, "/nonexistent/ttyS9");
  EXPECT_EQ(Call(kPort, 3, 0).ah(), kLineTimeOut);
}

TEST(SerialModemStatus, ChangeBitsCompareWithThePreviousRead) {
  const struct {
    int lines, previous, status;
  } cases[] = {
      {0x00, 0x00, 0x00},
      {0xF0, 0xF0, 0xF0},  // steady lines: no change bits
      {0x30, 0x00, 0x33},  // CTS and DSR came on
      {0x00, 0x30, 0x03},  // and went off
      {0x80, 0x00, 0x88},  // carrier came on
      {0x00, 0x40, 0x04},  // ring ended
      {0x40, 0x00, 0x40},  // ring began: no change bit
      {0x50, 0xA0, 0x5B},  // everything flipped, ring began
      {0xA0, 0x50, 0xAF},  // everything flipped, ring ended
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.lines) + " after " + std::to_string(c.previous));
    EXPECT_EQ(ModemStatusBits(c.lines, c.previous), c.status);
  }
}

TEST(SerialBiosPaths, UsualDeviceUnlessSetOrInTheEnvironment) {
  // Port 40 is far beyond any machine's ports, so no environment names it.
  EXPECT_EQ(SerialDevicePath(testing::TestMachine(), 40), "/dev/ttyS40");
  SetSerialDevicePath(testing::TestMachine(), 40, "/dev/pts/7");
  EXPECT_EQ(SerialDevicePath(testing::TestMachine(), 40), "/dev/pts/7");
  SetSerialDevicePath(testing::TestMachine(), 40, std::nullopt);
  EXPECT_EQ(SerialDevicePath(testing::TestMachine(), 40), "/dev/ttyS40");
}

}  // namespace
}  // namespace bureau::platform
