/*
 * Checks the run log, which gathers lines in the buffer of g_run_log and passes them to a write
 * function once one is attached. The fixture resets that global state around each test, and Attach
 * routes the output to a FakeFile through g_attached, because the write callback has no parameter
 * for its target. The tests then compare the collected text or count the writes.
 */
#include <gtest/gtest.h>

#include <string>

#include "common/run_log.h"

using namespace ferry::stub;

namespace {

// A log file that keeps what is written, and can be made to fail.
struct FakeFile {
  std::string written;
  // Counts successful writes only, so it stops at fail_from once writing fails.
  int writes = 0;
  int fail_from = -1;  // the write (0-based) from which on every write fails
};

FakeFile* g_attached = nullptr;  // the file the run log writes to

bool WriteFake(const char* bytes, uint32_t size) {
  FakeFile* fake = g_attached;
  if (fake->fail_from >= 0 && fake->writes >= fake->fail_from) return false;
  ++fake->writes;
  fake->written.append(bytes, size);
  return true;
}

class RunLog : public ::testing::Test {
 protected:
  void SetUp() override { g_run_log = RunLogState{}; }
  // The state is overwritten, not flushed: the test's FakeFile was a local of the test body and is
  // already gone, while g_attached still points at it.
  void TearDown() override { g_run_log = RunLogState{}; }
  void Attach(FakeFile* file) {
    g_attached = file;
    g_run_log.write = WriteFake;
    FlushRunLog();
  }
};

}  // namespace

TEST_F(RunLog, LinesWaitForTheFileThenFollowIt) {
  LogLine("Ferry installer", "2026-12-15 13:24:58");
  LogNumber("variant", 2, "Hello 1.0");
  FakeFile file;
  Attach(&file);
  LogLine("installed", "C:\\Program Files\\Hello\\hello.exe");
  LogNumber("exit code", -2);
  // The message must stay on one line: the "\n" becomes one space, and so does the whole run
  // "\r\n\t".
  LogNumber("error", 19, "Cannot write to the following file:\nC:\\x\r\n\tnow");
  LogLine("cancelled by the user");
  FlushRunLog();
  EXPECT_EQ(file.written,
            "Ferry installer: 2026-12-15 13:24:58\r\n"
            "variant 2: Hello 1.0\r\n"
            "installed: C:\\Program Files\\Hello\\hello.exe\r\n"
            "exit code -2\r\n"
            "error 19: Cannot write to the following file: C:\\x now\r\n"
            "cancelled by the user\r\n");
}

TEST_F(RunLog, ALongRunIsWrittenAsTheBufferFills) {
  FakeFile file;
  Attach(&file);
  // Each line takes 11 + 200 + 2 = 213 bytes, 10,650 for all fifty.
  std::string path(200, 'p'), expected;
  for (int i = 0; i < 50; ++i) {
    LogLine("installed", path.c_str());
    expected += "installed: " + path + "\r\n";
  }
  EXPECT_GT(file.writes, 5);  // written on the way, not held to the end
  FlushRunLog();
  EXPECT_EQ(file.written, expected);
}

TEST_F(RunLog, AFailedWriteDropsTheLogAndNothingElse) {
  FakeFile file;
  // Write 0 succeeds and the next one fails, which leaves the count at 1.
  file.fail_from = 1;
  Attach(&file);
  std::string path(300, 'p');
  for (int i = 0; i < 20; ++i) LogLine("installed", path.c_str());
  FlushRunLog();
  EXPECT_FALSE(RunLogWanted());
  EXPECT_EQ(file.writes, 1);
  LogLine("exit code");  // still harmless
  FlushRunLog();
  EXPECT_EQ(file.writes, 1);
}

TEST_F(RunLog, WithoutAFileTheBufferKeepsWhatFitsAndADroppedLogTakesNothing) {
  std::string path(300, 'p');
  for (int i = 0; i < 10; ++i) LogLine("installed", path.c_str());
  // Ten lines of 313 bytes exceed the buffer. It ends up exactly full, so the line that no longer
  // fits is cut, not left out.
  EXPECT_EQ(g_run_log.used, sizeof g_run_log.buffer);
  DropRunLog();
  EXPECT_FALSE(RunLogWanted());
  LogLine("exit code");
  EXPECT_EQ(g_run_log.used, 0u);
}
