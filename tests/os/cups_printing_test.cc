// Printing for real: kvl's print command is lp, talking to a private CUPS
// scheduler on loopback, whose queues send the job over a socket to a
// listener in this test that plays the printer: a raw queue, which passes
// the document through, and one with CUPS's generic PostScript driver,
// whose filter selects, imposes and counts the pages by their comments.
#include <arpa/inet.h>
#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <regex>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

#include "support/harness.h"

extern char** environ;

namespace kvl::testing {
namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

constexpr const char* Cupsd = "/usr/sbin/cupsd";
constexpr const char* Lpadmin = "/usr/sbin/lpadmin";
constexpr const char* Queue = "kvltest";
constexpr const char* PostScriptQueue = "kvlps";
constexpr const char* PdfQueue = "kvlpdf";
// A printer that takes PDF, from cups-filters: jobs reach it as PDF after a
// PJL header.
constexpr const char* PdfPrinterPpd = "/usr/share/ppd/cupsfilters/Generic-PDF_Printer-PDF.ppd";
// The generic PostScript printer of CUPS's sample drivers (cups-common).
constexpr const char* SampleDrivers = "/usr/share/cups/drv/sample.drv";
// Mon 12 Mar 1990 09:05:30 UTC, the instant of the harness's fixed clock.
const std::string& Epoch = testing::FixedEpoch;

int listenOnLoopback(int port) {
  const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  const int yes = 1;
  setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  addr.sin_port = htons(static_cast<std::uint16_t>(port));
  if (bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 || listen(fd, 8) != 0) {
    close(fd);
    return -1;
  }
  return fd;
}

int portOf(int fd) {
  sockaddr_in addr{};
  socklen_t len = sizeof addr;
  getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len);
  return ntohs(addr.sin_port);
}

// A port nobody listens on just now, for cupsd to take.
int freePort() {
  const int fd = listenOnLoopback(0);
  const int port = portOf(fd);
  close(fd);
  return port;
}

bool accepts(int port) {
  const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  addr.sin_port = htons(static_cast<std::uint16_t>(port));
  const bool ok = connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0;
  close(fd);
  return ok;
}

pid_t spawn(const std::vector<std::string>& args, const std::vector<std::string>& env, const std::string& log) {
  std::vector<std::string> all;
  for (char** e = environ; *e; ++e) all.emplace_back(*e);
  all.insert(all.end(), env.begin(), env.end());
  return spawnProcess(args, all, ProcessStreams{.out = log, .err = "", .append = true});
}

int runTool(const std::vector<std::string>& args, const std::vector<std::string>& env, const std::string& log) {
  const pid_t pid = spawn(args, env, log);
  int status = 0;
  if (pid < 0 || waitpid(pid, &status, 0) != pid) return -1;
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

void stop(pid_t& pid) {
  if (pid <= 0) return;
  kill(pid, SIGTERM);
  waitpid(pid, nullptr, 0);
  pid = -1;
}

// The printer: a child process that takes every connection as one job and
// stores its bytes as job-1, job-2, ... once the sender has closed it.
pid_t startPrinter(int listenFd, const std::string& dir) {
  const pid_t pid = fork();
  if (pid != 0) return pid;
  for (int n = 1;; ++n) {
    const int conn = accept(listenFd, nullptr, nullptr);
    if (conn < 0) _exit(1);
    const std::string part = dir + "/job.part", done = dir + "/job-" + std::to_string(n);
    const int out = open(part.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    char buffer[65536];
    ssize_t got;
    while ((got = read(conn, buffer, sizeof buffer)) > 0) {
      if (write(out, buffer, static_cast<std::size_t>(got)) != got) _exit(1);
    }
    close(out);
    close(conn);
    rename(part.c_str(), done.c_str());
  }
}

class CupsPrinting : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!fs::exists(Cupsd) || !fs::exists(Lpadmin) || access("/usr/bin/lp", X_OK) != 0)
      GTEST_SKIP() << "CUPS (Debian's cups package) is not installed";
    if (geteuid() != 0) GTEST_SKIP() << "cupsd runs its jobs as user lp only when started as root";
    if (!fs::exists(SampleDrivers)) GTEST_SKIP() << "CUPS's sample drivers (cups-common) are not installed";
    // cupsd and the lp user read the spool below this directory.
    chmod(dir_.path().c_str(), 0755);
    for (const char* sub : {"spool", "cache", "state", "log", "tmp", "jobs"}) fs::create_directory(dir_.path() + "/" + sub);
    jobs_ = dir_.path() + "/jobs";
    // The filters (user lp) write their temporary files there.
    chmod((dir_.path() + "/tmp").c_str(), 01777);

    const int printerFd = listenOnLoopback(0);
    ASSERT_GE(printerFd, 0);
    const int printerPort = portOf(printerFd);
    printerPid_ = startPrinter(printerFd, jobs_);
    close(printerFd);
    ASSERT_GT(printerPid_, 0);

    const int cupsPort = freePort();
    server_ = "CUPS_SERVER=127.0.0.1:" + std::to_string(cupsPort);
    writeConfig(cupsPort);
    cupsdPid_ = spawn({Cupsd, "-f", "-c", dir_.path() + "/cupsd.conf", "-s", dir_.path() + "/cups-files.conf"},
                      {}, dir_.path() + "/log/cupsd.out");
    ASSERT_GT(cupsdPid_, 0);
    const auto deadline = std::chrono::steady_clock::now() + 20s;
    while (!accepts(cupsPort)) {
      ASSERT_EQ(waitpid(cupsdPid_, nullptr, WNOHANG), 0) << "cupsd ended:\n" << logs();
      ASSERT_LT(std::chrono::steady_clock::now(), deadline) << "cupsd does not answer:\n" << logs();
      std::this_thread::sleep_for(50ms);
    }
    ASSERT_EQ(runTool({Lpadmin, "-p", Queue, "-E", "-v", "socket://127.0.0.1:" + std::to_string(printerPort)},
                      {server_}, dir_.path() + "/log/lpadmin.out"),
              0)
        << logs();
    // No SNMP query of the socket printer, which nobody would answer.
    ASSERT_EQ(runTool({Lpadmin, "-p", PostScriptQueue, "-E", "-v",
                       "socket://127.0.0.1:" + std::to_string(printerPort) + "/?snmp=false", "-m",
                       "drv:///sample.drv/generic.ppd"},
                      {server_}, dir_.path() + "/log/lpadmin.out"),
              0)
        << logs();
    if (fs::exists(PdfPrinterPpd)) {
      ASSERT_EQ(runTool({Lpadmin, "-p", PdfQueue, "-E", "-v",
                         "socket://127.0.0.1:" + std::to_string(printerPort) + "/?snmp=false", "-P", PdfPrinterPpd},
                        {server_}, dir_.path() + "/log/lpadmin.out"),
                0)
          << logs();
    }
    dir_.write("NOTES.TXT", readFile(std::string(KVL_TEST_DATA) + "/../samples/NOTES.TXT"));
  }

  void TearDown() override {
    stop(cupsdPid_);
    stop(printerPid_);
  }

  void writeConfig(int port) const {
    const std::string d = dir_.path();
    std::ofstream(d + "/cupsd.conf")
        << "Listen 127.0.0.1:" << port << "\n"
        << "LogLevel info\nDefaultAuthType None\nBrowsing Off\n"
        << "<Location />\n  Order allow,deny\n  Allow 127.0.0.1\n</Location>\n"
        << "<Policy default>\n  <Limit All>\n    Order allow,deny\n    Allow 127.0.0.1\n  </Limit>\n</Policy>\n";
    // cupsd refuses to run jobs as root.
    std::ofstream(d + "/cups-files.conf")
        << "User lp\nGroup lp\nServerRoot " << d << "\nRequestRoot " << d << "/spool\nCacheDir " << d
        << "/cache\nStateDir " << d << "/state\nTempDir " << d << "/tmp\nErrorLog " << d
        << "/log/error_log\nAccessLog " << d << "/log/access_log\nPageLog " << d
        << "/log/page_log\nServerBin /usr/lib/cups\nDataDir /usr/share/cups\n";
  }

  std::string logs() const {
    std::string text;
    for (const char* name : {"cupsd.out", "lpadmin.out", "error_log"})
      text += std::string("--- ") + name + "\n" + readFile(dir_.path() + "/log/" + name);
    return text;
  }

  std::vector<std::string> printerEnv() const { return {Epoch, server_, std::string("PRINTER=") + Queue}; }

  // Waits until the queue is empty and the printer has as many jobs as were
  // sent, then returns them in order.
  std::vector<std::string> receivedJobs(std::size_t expected) const {
    const auto deadline = std::chrono::steady_clock::now() + 60s;
    std::vector<std::string> jobs;
    for (;;) {
      jobs.clear();
      for (int n = 1; fs::exists(jobs_ + "/job-" + std::to_string(n)); ++n)
        jobs.push_back(readFile(jobs_ + "/job-" + std::to_string(n)));
      if (jobs.size() >= expected && queueIsEmpty()) return jobs;
      if (std::chrono::steady_clock::now() > deadline) {
        ADD_FAILURE() << "the printer received " << jobs.size() << " of " << expected << " jobs\n" << logs();
        return jobs;
      }
      std::this_thread::sleep_for(100ms);
    }
  }

  bool queueIsEmpty() const {
    const std::string out = dir_.path() + "/log/lpstat.out";
    fs::remove(out);
    return runTool({"/usr/bin/lpstat", "-o"}, {server_}, out) == 0 && readFile(out).empty();
  }

  // The page counts of the page log, one a job, once it has count of them.
  std::vector<int> pageLogTotals(std::size_t count) const {
    const auto deadline = std::chrono::steady_clock::now() + 60s;
    for (;;) {
      std::vector<int> totals;
      const std::string log = readFile(dir_.path() + "/log/page_log");
      for (std::size_t at = 0; (at = log.find(" total ", at)) != std::string::npos; ++at)
        totals.push_back(std::atoi(log.c_str() + at + 7));
      if (totals.size() >= count) return totals;
      if (std::chrono::steady_clock::now() > deadline) {
        ADD_FAILURE() << "the page log has " << totals.size() << " of " << count << " jobs\n" << log << logs();
        return totals;
      }
      std::this_thread::sleep_for(100ms);
    }
  }

  // What the same run writes to output.ps, without any printer.
  std::string diskDocument(const std::vector<std::string>& args) const {
    fs::remove(dir_.path() + "/output.ps");
    const BinaryRun run = runBinary(args, dir_.path(), {Epoch});
    EXPECT_EQ(run.exitCode, 0) << run.err;
    return dir_.read("output.ps");
  }

  ScopedTempDir dir_;
  std::string jobs_, server_;
  pid_t printerPid_ = -1, cupsdPid_ = -1;
};

TEST_F(CupsPrinting, GoRunPrintsExactlyTheDiskDocument) {
  const BinaryRun run = runBinary({"-6", "-G", "NOTES.TXT"}, dir_.path(), printerEnv());
  ASSERT_EQ(run.exitCode, 0) << run.err << logs();
  EXPECT_EQ(run.err, "");
  EXPECT_FALSE(fs::exists(dir_.path() + "/output.ps"));
  const std::vector<std::string> jobs = receivedJobs(1);
  ASSERT_EQ(jobs.size(), 1u);
  const std::string disk = diskDocument({"-G", "NOTES.TXT"});
  EXPECT_TRUE(disk.starts_with(dscHeader()) && disk.ends_with("\r\n%%EOF\r\n"));
  EXPECT_EQ(jobs[0], disk);
}

// "6" finishes the document in output.ps and opens the printer; the listing
// goes to the printer; "6" submits it as a whole document and starts a new
// one in output.ps for the second listing.
TEST_F(CupsPrinting, MenuKeySixSubmitsTheListingAsOneWholeJob) {
  const BinaryRun run = runBinary({"NOTES.TXT"}, dir_.path(), printerEnv(), "6G6GQ");
  ASSERT_EQ(run.exitCode, 0) << run.err << logs();
  const std::string menuDisk = dir_.read("output.ps");
  const std::vector<std::string> jobs = receivedJobs(1);
  ASSERT_EQ(jobs.size(), 1u);
  const std::string full = diskDocument({"-G", "NOTES.TXT"});
  ASSERT_TRUE(full.starts_with(dscHeader() + "%%Page: 1 1\r\n") && full.ends_with("\r\n%%EOF\r\n"));
  EXPECT_EQ(jobs[0], full);
  EXPECT_EQ(menuDisk, full);
}

// Through the PostScript driver, the printing system's page options act on
// kvl's pages: a range selects one, number-up puts two on a sheet, and the
// page log counts what was printed.
TEST_F(CupsPrinting, PostScriptQueueHonoursPageOptions) {
  std::string text;
  for (int i = 1; i <= 200; ++i) text += "line " + std::to_string(i) + "\r\n";
  dir_.write("FOUR.TXT", text);  // four pages: lines 1-56, 57-112, 113-168, 169-200
  const struct {
    const char* options;
    std::vector<std::vector<const char*>> sheets;  // lines each sheet shows
    std::vector<const char*> absent;               // lines no sheet shows
  } cases[] = {
      {"-o page-ranges=2", {{"line 57", "line 112", "Page   2"}}, {"line 56", "line 113"}},
      {"-o number-up=2", {{"line 1", "line 112"}, {"line 113", "line 200"}}, {}},
      {"", {{"line 56"}, {"line 57"}, {"line 113"}, {"line 200", "Page   4"}}, {}},
  };
  std::vector<int> expectedTotals;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.options);
    const std::size_t before = expectedTotals.size();
    std::vector<std::string> env = {Epoch, server_, std::string("PRINTER=") + PostScriptQueue,
                                    std::string("KVL_PRINT_COMMAND=lp ") + c.options};
    const BinaryRun run = runBinary({"-6", "-G", "FOUR.TXT"}, dir_.path(), env);
    ASSERT_EQ(run.exitCode, 0) << run.err << logs();
    const std::vector<std::string> jobs = receivedJobs(before + 1);
    ASSERT_EQ(jobs.size(), before + 1);
    const RenderedPages printed = renderText(jobs.back());
    EXPECT_EQ(printed.errors, "");
    ASSERT_EQ(printed.pages.size(), c.sheets.size());
    for (std::size_t sheet = 0; sheet < c.sheets.size(); ++sheet) {
      for (const char* line : c.sheets[sheet])
        EXPECT_NE(printed.pages[sheet].find(line), std::string::npos) << line << " on sheet " << sheet + 1;
      for (const char* line : c.absent) EXPECT_EQ(printed.pages[sheet].find(line), std::string::npos) << line;
    }
    expectedTotals.push_back(static_cast<int>(c.sheets.size()));
    EXPECT_EQ(pageLogTotals(expectedTotals.size()), expectedTotals);
  }
}

// The words of a PDF that lie inside its pages less margin points on each
// side, in the order pdftotext reads them.
std::vector<std::string> wordsInside(const std::string& pdf, int margin) {
  const ScopedTempDir dir;
  dir.write("doc.pdf", pdf);
  const ShellRun info = runShell("pdfinfo doc.pdf");
  double width = 0, height = 0;
  const std::size_t size = info.output.find("Page size:");
  if (size == std::string::npos || std::sscanf(info.output.c_str() + size, "Page size: %lf x %lf", &width, &height) != 2)
    return {"pdfinfo: " + info.output};
  runShell("pdftotext -raw -x " + std::to_string(margin) + " -y " + std::to_string(margin) + " -W " +
           std::to_string(static_cast<int>(width) - 2 * margin) + " -H " +
           std::to_string(static_cast<int>(height) - 2 * margin) + " doc.pdf doc.txt");
  std::istringstream text(dir.read("doc.txt"));
  std::vector<std::string> words;
  for (std::string word; text >> word;) words.push_back(word);
  return words;
}

// A document on one paper, printed with fit-to-page on the other through
// a PostScript queue and a PDF one, keeps every word inside the 12 points
// a printer cannot print at (the generic printer's imageable area): the
// header gives the paper's box and the setup asks for the paper, so the
// filters know what to fit. The PDF queue's sheets are its paper; the
// PostScript queue's filter scales the pages to its paper's printable
// area and passes the document's setup on, whose request a printer then
// meets as its media policy says.
TEST_F(CupsPrinting, FitToPageOnTheOtherPaperLosesNoWord) {
  if (!haveTools({"gs", "ps2pdf", "pdfinfo", "pdftotext"})) GTEST_SKIP() << "Ghostscript or poppler-utils missing";
  std::string text;
  for (int i = 1; i <= 120; ++i)
    text += "line " + std::to_string(i) + " of the listing, its words to be counted on paper\r\n";
  dir_.write("WORDS.TXT", text);
  const struct {
    const char* queue;
    std::vector<std::string> kvl;
    const char* options;
    const char* paper;  // the sheets', as pdfinfo names them
  } cases[] = {
      {PostScriptQueue, {"--paper=a4"}, "-o fit-to-page", "595 x 842"},
      {PostScriptQueue, {"--paper=letter"}, "-o media=A4 -o fit-to-page", "612 x 792"},
      {PdfQueue, {"--paper=a4"}, "-o fit-to-page", "612 x 792"},
      {PdfQueue, {"--paper=letter"}, "-o media=A4 -o fit-to-page", "595 x 842"},
      {PdfQueue, {"--paper=a4", "--pdf"}, "-o fit-to-page", "612 x 792"},
  };
  std::size_t sent = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.queue) + " " + c.kvl.front() + " " + c.options);
    if (std::string(c.queue) == PdfQueue && !fs::exists(PdfPrinterPpd)) continue;
    // The words as the document shows them on its own paper.
    std::vector<std::string> args = c.kvl;
    args.insert(args.end(), {"-o", "doc", "-G", "WORDS.TXT"});
    ASSERT_EQ(runBinary(args, dir_.path(), {Epoch}).exitCode, 0);
    const std::string document = dir_.read("doc");
    const std::string ownPdf = document.starts_with("%PDF") ? document : [&] {
      const ShellRun made = runShell("cd '" + dir_.path() + "' && ps2pdf doc doc.pdf");
      EXPECT_EQ(made.status, 0) << made.output;
      return dir_.read("doc.pdf");
    }();
    const std::vector<std::string> words = wordsInside(ownPdf, 0);
    ASSERT_GT(words.size(), 1000u);

    args = c.kvl;
    args.insert(args.end(), {"-6", "-G", "WORDS.TXT"});
    const std::vector<std::string> env = {Epoch, server_, std::string("PRINTER=") + c.queue,
                                          std::string("KVL_PRINT_COMMAND=lp ") + c.options};
    const BinaryRun run = runBinary(args, dir_.path(), env);
    ASSERT_EQ(run.exitCode, 0) << run.err << logs();
    const std::vector<std::string> jobs = receivedJobs(++sent);
    ASSERT_EQ(jobs.size(), sent);
    std::string printed = jobs.back();
    if (std::string(c.queue) == PdfQueue) {
      ASSERT_NE(printed.find("%PDF-"), std::string::npos) << printed.substr(0, 200);
      printed.erase(0, printed.find("%PDF-"));
    } else {
      // Scaled to fit, both ways alike.
      EXPECT_TRUE(std::regex_search(printed, std::regex(" 0\\.(\\d+) 0\\.\\1 scale\\n"))) << printed.substr(0, 3000);
      dir_.write("job.ps", printed);
      const ShellRun made = runShell("cd '" + dir_.path() + "' && gs -q -dSAFER -dBATCH -dNOPAUSE -sDEVICE=pdfwrite "
                                     "-sOutputFile=job.pdf job.ps");
      ASSERT_EQ(made.status, 0) << made.output;
      printed = dir_.read("job.pdf");
    }
    EXPECT_EQ(wordsInside(printed, 12), words);
    dir_.write("printed.pdf", printed);
    const ShellRun sheets = runShell("cd '" + dir_.path() + "' && pdfinfo printed.pdf");
    EXPECT_NE(sheets.output.find(std::string("Page size:       ") + c.paper), std::string::npos) << sheets.output;
  }
}

}  // namespace
}  // namespace kvl::testing
