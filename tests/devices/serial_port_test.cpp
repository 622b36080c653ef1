// The serial-port functions as scripts call them: over a pseudo-terminal for
// real traffic, and over a recording service for the registers they set.
#include "devices/serial_port.h"

#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <vector>

#include "platform/interrupts.h"
#include "platform/serial_bios.h"
#include "support/native_call.h"

namespace bureau::devices {
namespace {

using namespace std::chrono_literals;
using platform::InterruptRegisters;
using testing::AsInt;
using testing::CallFn;
using testing::IsFalse;

// Port 0 is bound by name to the slave side of a pseudo-terminal, and the test plays the remote
// device on master_. The fixture keeps its own descriptor slave_ on the same terminal to inspect
// its settings and to wait for input.
class SerialPort : public ::testing::Test {
 protected:
  void SetUp() override {
    char name[256] = {};
    ASSERT_EQ(openpty(&master_, &slave_, name, nullptr, nullptr), 0);
    platform::SetSerialDevicePath(testing::TestRuntime().machine(), 0, name);
    platform::SetSerialTimeout(testing::TestRuntime().machine(), 100ms);
  }
  void TearDown() override {
    platform::CloseSerialPorts(testing::TestRuntime().machine());
    platform::SetSerialDevicePath(testing::TestRuntime().machine(), 0, std::nullopt);
    platform::SetSerialTimeout(testing::TestRuntime().machine(), std::nullopt);
    close(master_);
    close(slave_);
  }

  // Writes a byte on the far side and waits until the port has it.
  void Arrive(char c) {
    ASSERT_EQ(write(master_, &c, 1), 1);
    // Polling leaves the byte unread for the port. Without the wait, a readiness check straight
    // after the write could run before the byte has arrived.
    pollfd p{slave_, POLLIN, 0};
    ASSERT_EQ(poll(&p, 1, 2000), 1);
  }

  int master_ = -1;
  int slave_ = -1;
};

// 483 is 256 + 227, so both values have the low byte E3h and must give the same line settings.
TEST_F(SerialPort, InitUsesOnlyTheLowByte) {
  for (const int byte : {227, 483}) {
    SCOPED_TRACE(byte);
    tcflag_t before = 0;
    termios t{};
    ASSERT_EQ(tcgetattr(slave_, &t), 0);
    // The terminal starts at 300 baud with two stop bits, both unlike the expected result, so a
    // call that changes nothing fails. Repeating this in each round keeps the second from passing
    // on settings left by the first.
    cfsetospeed(&t, B300);
    t.c_cflag |= CSTOPB;
    ASSERT_EQ(tcsetattr(slave_, TCSANOW, &t), 0);
    before = t.c_cflag;
    const auto status = AsInt(CallFn("ASYINIT", {0, byte}));
    // Line status: transmitter empty, no time-out; a pseudo-terminal has
    // no modem lines.
    EXPECT_EQ(status, 0x6000);
    ASSERT_EQ(tcgetattr(slave_, &t), 0);
    EXPECT_NE(t.c_cflag, before);
    EXPECT_EQ(cfgetospeed(&t), B9600);
    // A pseudo-terminal keeps 8 bits and no parity whatever it is told;
    // serial_bios_test checks those settings on the terminal settings.
    EXPECT_EQ(t.c_cflag & CSTOPB, 0u);
  }
}

// Line ends and the zero byte must arrive unchanged; a terminal with default output processing
// would turn "\n" into "\r\n".
TEST_F(SerialPort, SendReachesTheFarSide) {
  CallFn("ASYINIT", {0, 227});
  for (const char c : {'A', '\r', '\n', '\0'}) {
    const auto status = AsInt(CallFn("ASYSET", {0, static_cast<int>(c)}));
    EXPECT_EQ(status & 0x80, 0);
    EXPECT_EQ(status & 0x20, 0x20);
    char got = 'x';
    ASSERT_EQ(read(master_, &got, 1), 1);
    EXPECT_EQ(got, c);
  }
}

TEST_F(SerialPort, ReceiveAndReadiness) {
  CallFn("ASYINIT", {0, 227});
  EXPECT_TRUE(IsFalse(CallFn("ASYINRDY", {0})));
  EXPECT_TRUE(CallFn("ASYOUTRDY", {0}).logical());
  Arrive('Z');
  EXPECT_TRUE(CallFn("ASYINRDY", {0}).logical());
  EXPECT_EQ(AsInt(CallFn("ASYSTAT", {0})) & 0x0100, 0x0100);  // line status bit 0
  EXPECT_EQ(AsInt(CallFn("ASYGET", {0})), 'Z');
  // The readiness check and ASYSTAT left the byte in place; ASYGET took it, so the port is empty
  // again.
  EXPECT_TRUE(IsFalse(CallFn("ASYINRDY", {0})));
  EXPECT_EQ(AsInt(CallFn("ASYGET", {0})), -1);  // time-out
  Arrive('\xE1');
  // E1h is negative as a signed char; the result must still be 225, distinct from the -1 of a
  // time-out.
  EXPECT_EQ(AsInt(CallFn("ASYGET", {0})), 0xE1);
}

// No ASYINIT comes first, so sending has to open the port by itself.
TEST_F(SerialPort, WorksWithoutInitialisation) {
  EXPECT_EQ(AsInt(CallFn("ASYSET", {0, 'k'})) & 0x80, 0);
  char got = 0;
  ASSERT_EQ(read(master_, &got, 1), 1);
  EXPECT_EQ(got, 'k');
}

TEST_F(SerialPort, MissingPortReportsTimeOut) {
  platform::SetSerialDevicePath(testing::TestRuntime().machine(), 1, "/nonexistent/ttyS1");
  EXPECT_EQ(AsInt(CallFn("ASYINIT", {1, 227})), -32768);  // AH 80h as a 16-bit word
  EXPECT_EQ(AsInt(CallFn("ASYSTAT", {1})), -32768);
  EXPECT_EQ(AsInt(CallFn("ASYSET", {1, 'A'})), 128);
  EXPECT_EQ(AsInt(CallFn("ASYGET", {1})), -1);
  EXPECT_TRUE(IsFalse(CallFn("ASYINRDY", {1})));
  EXPECT_TRUE(IsFalse(CallFn("ASYOUTRDY", {1})));
  // TearDown resets the path of port 0 alone, so that of port 1 is cleared here.
  platform::SetSerialDevicePath(testing::TestRuntime().machine(), 1, std::nullopt);
}

// A serial service that records the registers it is given and answers with
// a fixed AX.
std::vector<InterruptRegisters> recorded;
std::uint16_t answer_ax = 0;
bool RecordingService(platform::Machine&, InterruptRegisters& regs) {
  recorded.push_back(regs);
  regs.ax = answer_ax;
  return false;
}

// Interrupt 14h is answered by RecordingService, so these tests need no terminal and can choose
// any status word as the answer.
class SerialRegisters : public ::testing::Test {
 protected:
  void SetUp() override {
    recorded.clear();
    answer_ax = 0;
    old_ = platform::SetInterruptService(testing::TestRuntime().machine(), 0x14, RecordingService);
  }
  void TearDown() override { platform::SetInterruptService(testing::TestRuntime().machine(), 0x14, old_); }
  platform::InterruptService old_ = nullptr;
};

TEST_F(SerialRegisters, EachFunctionSetsAxAndDxOnly) {
  struct Case {
    const char* name;
    std::initializer_list<testing::Arg> args;
    std::uint16_t ax, dx;
  };
  // AH holds the function number, AL the low byte of the setting or the character, and DX the port
  // as a 16-bit word: port -1 becomes FFFFh. Both readiness functions ask for the status, function
  // 3.
  const Case cases[] = {
      {"ASYINIT", {0, 227}, 0x00E3, 0},
      {"ASYINIT", {0, 483}, 0x00E3, 0},
      {"ASYINIT", {3, -1}, 0x00FF, 3},
      {"ASYSET", {1, 65}, 0x0141, 1},
      {"ASYSET", {1, 255}, 0x01FF, 1},
      {"ASYGET", {-1}, 0x0200, 0xFFFF},
      {"ASYSTAT", {2}, 0x0300, 2},
      {"ASYINRDY", {0}, 0x0300, 0},
      {"ASYOUTRDY", {0}, 0x0300, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    recorded.clear();
    CallFn(c.name, c.args);
    ASSERT_EQ(recorded.size(), 1u);
    const InterruptRegisters& r = recorded[0];
    EXPECT_EQ(r.ax, c.ax);
    EXPECT_EQ(r.dx, c.dx);
    // The OR is 0 only if each of the seven registers is 0.
    EXPECT_EQ(r.bx | r.cx | r.si | r.di | r.es | r.ds | r.bp, 0);
  }
}

TEST_F(SerialRegisters, ResultsComeFromTheRegisters) {
  answer_ax = 0x61B0;  // holding and shift register empty, data ready off; CTS, DSR, carrier
  EXPECT_EQ(AsInt(CallFn("ASYINIT", {0, 227})), 0x61B0);
  EXPECT_EQ(AsInt(CallFn("ASYSET", {0, 65})), 0x61);
  EXPECT_EQ(AsInt(CallFn("ASYGET", {0})), -1);  // AH not 0
  EXPECT_EQ(AsInt(CallFn("ASYSTAT", {0})), 0x61B0);
  // AH 61h has bit 0 set for a waiting byte and bit 5 for an empty holding register, so both
  // checks answer true. With 0041h below, AH is 0: both answer false, and ASYGET returns AL.
  EXPECT_TRUE(CallFn("ASYINRDY", {0}).logical());
  EXPECT_TRUE(CallFn("ASYOUTRDY", {0}).logical());
  answer_ax = 0x0041;
  EXPECT_EQ(AsInt(CallFn("ASYGET", {0})), 0x41);
  EXPECT_TRUE(IsFalse(CallFn("ASYINRDY", {0})));
  EXPECT_TRUE(IsFalse(CallFn("ASYOUTRDY", {0})));
  answer_ax = 0x80E3;
  EXPECT_EQ(AsInt(CallFn("ASYINIT", {0, 227})), -32541);  // 80E3h as a signed word
  EXPECT_EQ(AsInt(CallFn("ASYSET", {0, 65})), 0x80);
}

// Cut to a byte, 256 would go out as 0 and 767 as FFh. ASYSET answers 128 instead, the time-out
// bit, without reaching the service; 255 is the largest code that is sent.
TEST_F(SerialRegisters, CodeOutsideAByteSendsNothing) {
  for (const int code : {256, 300, 767, -1, -32768}) {
    SCOPED_TRACE(code);
    EXPECT_EQ(AsInt(CallFn("ASYSET", {0, code})), 128);
  }
  EXPECT_TRUE(recorded.empty());
}

// Missing or surplus parameters, texts, logicals and nil are refused before the service is asked.
// FALSE cannot be mistaken for a status, which is a number.
TEST_F(SerialRegisters, WrongParameterListsGiveFalseWithoutACall) {
  struct Case {
    const char* name;
    std::initializer_list<testing::Arg> args;
  };
  const Case cases[] = {
      {"ASYINIT", {}},        {"ASYINIT", {0}},         {"ASYINIT", {0, "227"}},
      {"ASYINIT", {0, 227, 1}}, {"ASYSET", {0}},        {"ASYSET", {0, "A"}},
      {"ASYSET", {"0", 65}},  {"ASYSET", {0, true}},    {"ASYGET", {}},
      {"ASYGET", {0, 0}},     {"ASYSTAT", {"0"}},       {"ASYINRDY", {}},
      {"ASYOUTRDY", {false}}, {"ASYSET", {0, testing::Nil()}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name + std::string(" with ") + std::to_string(c.args.size()));
    EXPECT_TRUE(IsFalse(CallFn(c.name, c.args)));
  }
  EXPECT_TRUE(recorded.empty());
}

// The port comes by reference and the code by value; 66 is 42h, so AX is 0142h.
TEST_F(SerialRegisters, ByReferenceNumbersAreAccepted) {
  host::Value port = testing::Int(0);
  CallFn("ASYSET", {testing::Arg::Ref(port), 66});
  ASSERT_EQ(recorded.size(), 1u);
  EXPECT_EQ(recorded[0].ax, 0x0142);
}

}  // namespace
}  // namespace bureau::devices
