// output.ps: one writer at a time, no planted links in shared folders, and
// the identity that keeps kvl from listing its own document.
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "os/fd_io.h"
#include "os/input_file.h"
#include "os/output_file.h"
#include "os/output_targets.h"
#include "support/harness.h"

namespace kvl::testing {
namespace {

namespace fs = std::filesystem;

const std::string Sample = crlf(std::vector<std::string>{"Hello, world", "Total (net): 42"});
constexpr const char* Prompt = "Enter Option Choice";
constexpr uid_t OtherUser = 65534;  // nobody

// What opening output.ps through the real targets gives: the sink, or the
// ProgramExit that refused it.
struct Opened {
  std::unique_ptr<OutputSink> sink;
  std::optional<ProgramExit> refused;
};
Opened openDisk(SystemOutputTargets& targets, const std::string& name = DefaultOutputFile) {
  Opened opened;
  try {
    opened.sink = targets.open(OutputTarget::Disk, name);
  } catch (const ProgramExit& end) {
    opened.refused = end;
  }
  return opened;
}

void append(const std::string& path, const std::string& text) {
  std::ofstream(path, std::ios::binary | std::ios::app) << text;
}

TEST(OneWriter, ASecondOpenWaitsForTheFirstToClose) {
  ScopedTempDir dir;
  SystemOutputTargets first, second;
  Opened a = openDisk(first);
  ASSERT_TRUE(a.sink);
  a.sink->write("kept");
  const Opened b = openDisk(second);
  ASSERT_TRUE(b.refused);
  EXPECT_EQ(b.refused->code, exitcode::OpenFailure);
  EXPECT_EQ(b.refused->message, "output.ps: in use by another kvl");
  EXPECT_EQ(dir.read("output.ps"), "kept");  // refused before emptying it
  // The same file under another name in another folder is the same document.
  fs::create_directory("elsewhere");
  fs::create_hard_link("output.ps", "elsewhere/output.ps");
  fs::current_path("elsewhere");
  EXPECT_TRUE(openDisk(second).refused);
  fs::current_path(dir.path());
  // Closed, it opens again and is emptied: how "Z" and "6" reopen it.
  a.sink->close();
  const Opened again = openDisk(first);
  ASSERT_TRUE(again.sink);
  EXPECT_EQ(dir.read("output.ps"), "");
}

TEST(OneWriter, DevicesAreNeitherLockedNorEmptied) {
  ScopedTempDir dir;
  fs::create_symlink("/dev/null", "output.ps");
  SystemOutputTargets first, second;
  const Opened a = openDisk(first);
  const Opened b = openDisk(second);
  EXPECT_TRUE(a.sink && b.sink);
}

// kvl at its menu in a child process: keys from a pipe the test holds, the
// screen read from a pipe. The destructor closes both, so kvl ends (end of
// input) and is waited for.
class MenuProcess {
 public:
  explicit MenuProcess(const std::string& cwd, std::vector<std::string> args = {}) {
    int keys[2], screen[2];
    if (pipe2(keys, O_CLOEXEC) != 0 || pipe2(screen, O_CLOEXEC) != 0) return;
    // The child opens its end of the keys by name before it starts kvl.
    ProcessStreams streams{"/dev/fd/" + std::to_string(keys[0]), "", "/dev/null", screen[1]};
    args.insert(args.begin(), KVL_BINARY);
    pid_ = spawnProcess(args, testEnvironment({FixedEpoch, "KVL_PRINT_COMMAND=cat >/dev/null"}), streams, cwd);
    close(keys[0]);
    close(screen[1]);
    keys_ = keys[1];
    screen_ = screen[0];
  }
  ~MenuProcess() { finish(); }

  void press(const std::string& bytes) { EXPECT_EQ(write(keys_, bytes.data(), bytes.size()), ssize_t(bytes.size())); }

  // Reads the screen until text appears once more after what was seen;
  // false when kvl ends (or says nothing for a minute) first.
  bool waitFor(const std::string& text) {
    for (;;) {
      if (const std::size_t at = seen_.find(text, from_); at != std::string::npos) {
        from_ = at + text.size();
        return true;
      }
      pollfd p{screen_, POLLIN, 0};
      if (poll(&p, 1, 60000) <= 0) return false;
      char buffer[4096];
      const ssize_t n = read(screen_, buffer, sizeof buffer);
      if (n <= 0) return false;
      seen_.append(buffer, static_cast<std::size_t>(n));
    }
  }

  // Ends the keys and waits; the exit code, -1 when it died of a signal.
  int finish() {
    if (keys_ >= 0) close(keys_);
    if (screen_ >= 0) close(screen_);
    keys_ = screen_ = -1;
    if (pid_ > 0) {
      int status = 0;
      waitpid(pid_, &status, 0);
      pid_ = -1;
      code_ = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    return code_;
  }

 private:
  pid_t pid_ = -1;
  int keys_ = -1;
  int screen_ = -1;
  int code_ = -1;
  std::string seen_;
  std::size_t from_ = 0;
};

TEST(OneWriter, ASecondKvlStopsBeforeTouchingTheDocument) {
  ScopedTempDir dir;
  dir.write("NOTES.TXT", Sample);
  const std::string document = dir.path() + "/output.ps";
  const auto second = [&] { return runBinary({"-G", "NOTES.TXT"}, dir.path(), {FixedEpoch}); };
  const auto expectRefused = [&](const char* when) {
    SCOPED_TRACE(when);
    // Bytes the first kvl has not written: a second kvl that emptied or
    // wrote the file would lose or change them.
    append(document, "not yours");
    const BinaryRun r = second();
    EXPECT_EQ(r.exitCode, 102);
    EXPECT_EQ(r.err, "kvl: output.ps: in use by another kvl\n");
    EXPECT_EQ(r.out, "");
    EXPECT_TRUE(dir.read("output.ps").ends_with("not yours"));
  };
  MenuProcess first(dir.path(), {"NOTES.TXT"});
  ASSERT_TRUE(first.waitFor(Prompt));
  // Until its first listing the menu has not opened output.ps.
  const BinaryRun before = second();
  EXPECT_EQ(before.exitCode, 0) << before.err;
  EXPECT_EQ(dir.read("output.ps"), readFile(goldenPath("dsc/worked_example.ps")));
  first.press("G");
  ASSERT_TRUE(first.waitFor("NOTES.TXT: 1 page listed"));
  expectRefused("after a listing");
  // "Z" opens output.ps again; "2" shows that the key before it was read.
  first.press("Z2");
  ASSERT_TRUE(first.waitFor(Prompt));
  expectRefused("after Z");
  first.press("q");
  EXPECT_EQ(first.finish(), 0);
  const BinaryRun after = second();
  EXPECT_EQ(after.exitCode, 0) << after.err;
  EXPECT_EQ(dir.read("output.ps"), readFile(goldenPath("dsc/worked_example.ps")));
}

// A file named with -o has output.ps's lock: against a kvl at its menu on
// it, against a -G run on it, and under any name; output.ps is not touched.
TEST(OneWriter, TheNamedOutputIsLockedAsOutputPsIs) {
  ScopedTempDir dir;
  dir.write("NOTES.TXT", Sample);
  fs::create_directory("sub");
  MenuProcess menu(dir.path(), {"-o", "sub/named.ps", "NOTES.TXT"});
  ASSERT_TRUE(menu.waitFor(Prompt));
  menu.press("G");
  ASSERT_TRUE(menu.waitFor("NOTES.TXT: 1 page listed"));
  append(dir.path() + "/sub/named.ps", "not yours");
  for (const char* name : {"sub/named.ps", "./sub/../sub/named.ps"}) {
    SCOPED_TRACE(name);
    const BinaryRun r = runBinary({"-G", "-o", name, "NOTES.TXT"}, dir.path(), {FixedEpoch});
    EXPECT_EQ(r.exitCode, 102);
    EXPECT_EQ(r.err, "kvl: " + std::string(name) + ": in use by another kvl\n");
    EXPECT_TRUE(dir.read("sub/named.ps").ends_with("not yours"));
  }
  // Another kvl's output.ps is another file.
  const BinaryRun other = runBinary({"-G", "NOTES.TXT"}, dir.path(), {FixedEpoch});
  EXPECT_EQ(other.exitCode, 0) << other.err;
  menu.press("q");
  EXPECT_EQ(menu.finish(), 0);
  EXPECT_TRUE(dir.read("sub/named.ps").ends_with("%%EOF\r\n"));
  // The menu's document went to the file it was given alone.
  EXPECT_EQ(dir.read("output.ps"), readFile(goldenPath("dsc/worked_example.ps")));
}

// Links named output.ps in a folder of mode 1777, as /tmp. Changing a
// link's owner takes root.
struct SharedFolderCase {
  const char* what;
  mode_t folderMode;
  uid_t folderOwner;  // 0: the caller
  uid_t linkOwner;    // 0: the caller
  bool followed;
};

// A folder below the working directory with mode and owner (0: the caller).
void makeFolder(const char* name, mode_t mode, uid_t owner) {
  fs::create_directory(name);
  ASSERT_EQ(chmod(name, mode), 0);
  ASSERT_EQ(chown(name, owner, owner), 0);
}

// Opens output.ps in folder (below dir), whose links lead to dir's
// target.ps holding "before": written through when followed, else refused
// with target.ps untouched.
void expectOpenedThroughLinks(const ScopedTempDir& dir, const std::string& folder, bool followed) {
  fs::current_path(folder);
  SystemOutputTargets targets;
  Opened opened = openDisk(targets);
  fs::current_path(dir.path());
  if (followed) {
    ASSERT_TRUE(opened.sink) << opened.refused->message;
    opened.sink->write("listed");
    opened.sink->close();
    EXPECT_EQ(dir.read("target.ps"), "listed");
  } else {
    ASSERT_TRUE(opened.refused);
    EXPECT_EQ(opened.refused->code, exitcode::OpenFailure);
    EXPECT_EQ(opened.refused->message, "output.ps: not following a symbolic link in a shared folder");
    EXPECT_EQ(dir.read("target.ps"), "before");
  }
}

TEST(SharedFolder, LinksOfOthersAreNotFollowed) {
  if (geteuid() != 0) GTEST_SKIP() << "giving a link to another user takes root";
  const SharedFolderCase cases[] = {
      {"another's link, shared folder", 01777, 0, OtherUser, false},
      {"the caller's link, shared folder", 01777, 0, 0, true},
      {"the folder owner's link, shared folder", 01777, OtherUser, OtherUser, true},
      {"another's link, private folder", 0755, 0, OtherUser, true},
      {"another's link, world-writable but not sticky", 0777, 0, OtherUser, true},
      {"another's link, sticky but not world-writable", 01775, 0, OtherUser, true},
  };
  for (const SharedFolderCase& c : cases) {
    SCOPED_TRACE(c.what);
    ScopedTempDir dir;
    makeFolder("shared", c.folderMode, c.folderOwner);
    fs::create_symlink(dir.path() + "/target.ps", "shared/output.ps");
    ASSERT_EQ(lchown("shared/output.ps", c.linkOwner, c.linkOwner), 0);
    dir.write("target.ps", "before");
    expectOpenedThroughLinks(dir, "shared", c.followed);
  }
}

// Every link on the way counts, as the kernel counts it: one's own
// output.ps that leads on to another's link in a shared folder is refused,
// wherever output.ps itself lies.
TEST(SharedFolder, EveryLinkOnTheWayIsChecked) {
  if (geteuid() != 0) GTEST_SKIP() << "giving a link to another user takes root";
  const struct {
    const char* what;
    const char* outputIn;  // the folder kvl runs in
    uid_t nextOwner;       // owner of the link "shared/next" that output.ps leads to
    bool followed;
  } cases[] = {
    {"own link to another's link, both shared", "shared", OtherUser, false},
    {"own link in a private folder to another's shared link", "private", OtherUser, false},
    {"own link to an own link", "shared", 0, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ScopedTempDir dir;
    fs::create_directory("shared");
    fs::create_directory("private");
    ASSERT_EQ(chmod("shared", 01777), 0);
    dir.write("target.ps", "before");
    fs::create_symlink(dir.path() + "/target.ps", "shared/next");
    ASSERT_EQ(lchown("shared/next", c.nextOwner, c.nextOwner), 0);
    fs::create_symlink("../shared/next", std::string(c.outputIn) + "/output.ps");
    expectOpenedThroughLinks(dir, c.outputIn, c.followed);
  }
}

// A regular file or FIFO named output.ps that someone else put in a shared
// folder is not written into, as the kernel's protected_regular and
// protected_fifos rules have it; wherever the name leads, the folder that
// holds the file counts. A FIFO is refused before it is opened, so no
// reader of another's is woken.
TEST(SharedFolder, PlantedFilesAndFifosOfOthersAreNotWrittenInto) {
  if (geteuid() != 0) GTEST_SKIP() << "giving a file to another user takes root";
  const struct {
    const char* what;
    bool fifo;
    mode_t folderMode;
    uid_t folderOwner;  // 0: the caller
    uid_t fileOwner;
    const char* refusal;  // nullptr: written
  } cases[] = {
      {"another's file, shared folder", false, 01777, 0, OtherUser,
       "output.ps: not writing into another user's file in a shared folder"},
      {"another's FIFO, shared folder", true, 01777, 0, OtherUser,
       "output.ps: not writing into another user's FIFO in a shared folder"},
      {"the caller's file, shared folder", false, 01777, 0, 0, nullptr},
      {"the folder owner's file, shared folder", false, 01777, OtherUser, OtherUser, nullptr},
      {"another's file, private folder", false, 0755, 0, OtherUser, nullptr},
      {"another's file, world-writable but not sticky", false, 0777, 0, OtherUser, nullptr},
      {"another's file, sticky but not world-writable", false, 01775, 0, OtherUser, nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ScopedTempDir dir;
    makeFolder("shared", c.folderMode, c.folderOwner);
    if (c.fifo) ASSERT_EQ(mkfifo("shared/output.ps", 0666), 0);
    else dir.write("shared/output.ps", "planted");
    ASSERT_EQ(chown("shared/output.ps", c.fileOwner, c.fileOwner), 0);
    fs::current_path("shared");
    SystemOutputTargets targets;
    Opened opened = openDisk(targets);
    fs::current_path(dir.path());
    if (c.refusal == nullptr) {
      ASSERT_TRUE(opened.sink) << opened.refused->message;
      opened.sink->write("listed");
      opened.sink->close();
      EXPECT_EQ(dir.read("shared/output.ps"), "listed");
      continue;
    }
    ASSERT_TRUE(opened.refused);
    EXPECT_EQ(opened.refused->code, exitcode::OpenFailure);
    EXPECT_EQ(opened.refused->message, c.refusal);
    if (!c.fifo) {
      EXPECT_EQ(dir.read("shared/output.ps"), "planted");
    }
  }
  // One's own link in a private folder to another's file in a shared one.
  ScopedTempDir dir;
  fs::create_directory("shared");
  ASSERT_EQ(chmod("shared", 01777), 0);
  dir.write("shared/planted.ps", "planted");
  ASSERT_EQ(chown("shared/planted.ps", OtherUser, OtherUser), 0);
  fs::create_symlink("shared/planted.ps", "output.ps");
  SystemOutputTargets targets;
  const Opened opened = openDisk(targets);
  ASSERT_TRUE(opened.refused);
  EXPECT_EQ(opened.refused->message, "output.ps: not writing into another user's file in a shared folder");
  EXPECT_EQ(dir.read("shared/planted.ps"), "planted");
}

// No open of the output waits: a FIFO nobody reads is refused at once; one
// with a reader is written as a pipe is.
TEST(OutputFile, AFifoIsWrittenOnlyWhenSomeoneReadsIt) {
  ScopedTempDir dir;
  ASSERT_EQ(mkfifo("output.ps", 0600), 0);
  SystemOutputTargets targets;
  const Opened unread = openDisk(targets);
  ASSERT_TRUE(unread.refused);
  EXPECT_EQ(unread.refused->code, exitcode::OpenFailure);
  EXPECT_EQ(unread.refused->message, "output.ps: a FIFO that nobody reads; start its reader first");
  const int reader = open("output.ps", O_RDONLY | O_NONBLOCK);
  ASSERT_GE(reader, 0);
  Opened read = openDisk(targets);
  ASSERT_TRUE(read.sink) << read.refused->message;
  read.sink->write("listed");
  read.sink->close();
  char buffer[16] = {};
  EXPECT_EQ(::read(reader, buffer, sizeof buffer), 6);
  EXPECT_EQ(std::string(buffer), "listed");
  close(reader);
  // The built kvl says so and leaves at once, from -G and from the menu.
  dir.write("NOTES.TXT", Sample);
  for (const auto& [args, keys] : {std::pair<std::vector<std::string>, std::string>{{"-G", "NOTES.TXT"}, ""},
                                   {{"NOTES.TXT"}, "G"}}) {
    const BinaryRun r = runBinary(args, dir.path(), {FixedEpoch}, keys);
    EXPECT_EQ(r.exitCode, 102);
    EXPECT_EQ(r.err, "kvl: output.ps: a FIFO that nobody reads; start its reader first\n");
  }
}

// The built kvl in /tmp-like folders: another's link stops it before the
// menu, also one that leads nowhere yet; the caller's own link is followed.
TEST(SharedFolder, KvlRefusesAnothersLinkAndFollowsItsOwn) {
  ScopedTempDir dir;
  dir.write("NOTES.TXT", Sample);
  fs::create_directory("shared");
  ASSERT_EQ(chmod("shared", 01777), 0);
  const std::string shared = dir.path() + "/shared";
  fs::create_symlink(dir.path() + "/mine.ps", "shared/output.ps");
  const BinaryRun own = runBinary({"-G", "../NOTES.TXT"}, shared, {FixedEpoch});
  EXPECT_EQ(own.exitCode, 0) << own.err;
  EXPECT_FALSE(dir.read("mine.ps").empty());
  if (geteuid() != 0) GTEST_SKIP() << "giving a link to another user takes root";
  fs::remove("shared/output.ps");
  fs::create_symlink(dir.path() + "/planted.ps", "shared/output.ps");
  ASSERT_EQ(lchown("shared/output.ps", OtherUser, OtherUser), 0);
  const BinaryRun planted = runBinary({"-G", "../NOTES.TXT"}, shared, {FixedEpoch});
  EXPECT_EQ(planted.exitCode, 102);
  EXPECT_EQ(planted.err, "kvl: output.ps: not following a symbolic link in a shared folder\n");
  EXPECT_EQ(planted.out, "");  // the menu was never drawn
  EXPECT_FALSE(fs::exists(dir.path() + "/planted.ps"));
  // A file named with -o is opened by the same rule, from any folder.
  fs::create_symlink(dir.path() + "/planted.ps", "shared/named.ps");
  ASSERT_EQ(lchown("shared/named.ps", OtherUser, OtherUser), 0);
  for (const std::vector<std::string>& args : {std::vector<std::string>{"-G", "-o", "shared/named.ps", "NOTES.TXT"},
                                               {"-o", "shared/named.ps", "NOTES.TXT"}}) {
    const bool menu = args[0] != "-G";
    SCOPED_TRACE(menu ? "the menu, at its first listing" : "a -G run");
    const BinaryRun named = runBinary(args, dir.path(), {FixedEpoch}, menu ? "G" : "");
    EXPECT_EQ(named.exitCode, 102);
    EXPECT_EQ(named.err, "kvl: shared/named.ps: not following a symbolic link in a shared folder\n");
    EXPECT_FALSE(fs::exists(dir.path() + "/planted.ps"));
    EXPECT_FALSE(fs::exists(dir.path() + "/output.ps"));
  }
}

// What the control layer compares before a listing reads its file.
TEST(OutputDocument, TheFileToListIsTheDocumentByDeviceAndInode) {
  ScopedTempDir dir;
  dir.write("other.txt", Sample);
  SystemOutputTargets targets;
  EXPECT_EQ(targets.diskFile(DefaultOutputFile), std::nullopt);  // no output.ps yet
  const Opened opened = openDisk(targets);
  ASSERT_TRUE(opened.sink);
  const std::optional<FileIdentity> document = opened.sink->file();
  ASSERT_TRUE(document);
  EXPECT_EQ(targets.diskFile(DefaultOutputFile), document);
  fs::create_hard_link("output.ps", "hard.ps");
  fs::create_symlink("output.ps", "soft.ps");
  const struct {
    const char* name;
    bool isDocument;
  } cases[] = {
      {"output.ps", true},
      {"./output.ps", true},
      {"hard.ps", true},   // another name of the same file
      {"soft.ps", true},   // a link to it
      {"other.txt", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    InputFile input;
    ASSERT_EQ(input.open(c.name), 0);
    EXPECT_EQ(isOutputDocument(input.file(), document), c.isDocument);
  }
  EXPECT_EQ(outputDocumentMessage(DefaultOutputFile), "output.ps: this is the output document");
}

TEST(OutputDocument, ThePrinterAndDevicesAreNoDocument) {
  ScopedTempDir dir;
  fs::create_symlink("/dev/null", "output.ps");
  SystemOutputTargets targets;
  EXPECT_EQ(targets.diskFile(DefaultOutputFile), std::nullopt);
  EXPECT_EQ(openDisk(targets).sink->file(), std::nullopt);
  EXPECT_EQ(targets.open(OutputTarget::Printer, DefaultOutputFile)->file(), std::nullopt);
  InputFile input;
  ASSERT_EQ(input.open("output.ps"), 0);
  EXPECT_TRUE(input.file());
  EXPECT_FALSE(isOutputDocument(input.file(), std::nullopt));
  EXPECT_FALSE(isOutputDocument(std::nullopt, input.file()));
}

}  // namespace
}  // namespace kvl::testing
