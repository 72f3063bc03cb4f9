// SPDX-License-Identifier: GPL-3.0-or-later
// The archive under faults from outside, with kolmaris-cli as a program: two writers at once on
// new and existing SQLite files, a damaged page, another program's database, a PostgreSQL
// listener that never answers (for the time-out, the password and Ctrl-C/SIGTERM).
#include "CliSimulation.h"
#include "StationArchive.h"

#include <QSqlDatabase>
#include <QSqlQuery>

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <regex>
#include <sys/socket.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace kolmaris::history {
namespace {

namespace fs = std::filesystem;
using cli::testing::CliSimulation;
using cli::testing::ReadFile;
using cli::testing::TempDir;

const std::string kCli = KOLMARIS_CLI_PROGRAM;
const std::string kSim = KOLMARIS_TERMINAL_SIM_PROGRAM;

struct Finished {
    int code = -1;
    std::string err;
};

// A program started with its output in files below `dir`; stopped with SIGKILL when it has not
// ended within a minute (a hang, not a timing assumption).
class Program {
public:
    Program(const std::string& program, const std::vector<std::string>& args, const fs::path& dir)
        : out_(dir / ("out-" + std::to_string(++count_))), err_(dir / ("err-" + std::to_string(count_)))
    {
        std::vector<char*> argv{const_cast<char*>(program.c_str())};
        for (const std::string& arg : args)
            argv.push_back(const_cast<char*>(arg.c_str()));
        argv.push_back(nullptr);
        pid_ = fork();
        if (pid_ == 0) {
            dup2(open(out_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644), STDOUT_FILENO);
            dup2(open(err_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644), STDERR_FILENO);
            execv(program.c_str(), argv.data());
            _exit(127);
        }
    }
    ~Program()
    {
        if (pid_ > 0 && kill(pid_, SIGKILL) == 0)
            waitpid(pid_, nullptr, 0);
    }

    Finished Wait()
    {
        const auto end = std::chrono::steady_clock::now() + std::chrono::minutes(1);
        int status = 0;
        while (pid_ > 0 && waitpid(pid_, &status, WNOHANG) == 0) {
            if (std::chrono::steady_clock::now() > end) {
                kill(pid_, SIGKILL);
                waitpid(pid_, &status, 0);
                ADD_FAILURE() << "still running after a minute: killed";
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        if (pid_ > 0)
            done_ = {WIFEXITED(status) ? WEXITSTATUS(status) : -1, ReadFile(err_)};
        pid_ = -1;
        return done_;
    }

    pid_t Pid() const { return pid_; }
    std::string Out() const { return ReadFile(out_); }

private:
    static inline int count_ = 0;
    fs::path out_, err_;
    pid_t pid_ = -1;
    Finished done_;
};

struct ArchiveProcesses : ::testing::Test {
    // The tab files of a two-day download.
    ArchiveProcesses()
    {
        Scenario s = DefaultScenario();
        s.memory.days = 2.0;
        CliSimulation sim(s);
        EXPECT_EQ(cli::RunDownload(sim.link, files, 0, sim.io), cli::Exit::Ok);
    }

    Finished Cli(const std::vector<std::string>& args) { return Program(kCli, args, dir.path).Wait(); }

    std::vector<std::string> Import(const fs::path& archive, const std::string& station = "cellar") const
    {
        return {"archive", "import", files.string(), "--station", station, "--archive", archive.string()};
    }

    ArchiveBatch Held(const fs::path& archive, const std::string& station = "cellar")
    {
        StationArchive a;
        ArchiveBatch rows;
        std::string error;
        EXPECT_TRUE(a.Open(archive.string(), error) && a.Rows(station, rows, error)) << error;
        return rows;
    }

    static std::string Pragma(const fs::path& file, const QString& pragma)
    {
        std::string answer;
        {
            QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", "check");
            db.setDatabaseName(QString::fromStdString(file.string()));
            QSqlQuery q(db);
            if (db.open() && q.exec(pragma) && q.next())
                answer = q.value(0).toString().toStdString();
        }
        QSqlDatabase::removeDatabase("check");
        return answer;
    }

    TempDir dir;
    fs::path files = dir.path / "tab";
};

TEST_F(ArchiveProcesses, TwoImportsAtOnceIntoANewOrAnExistingArchiveBothWaitAndStoreEveryRowOnce)
{
    ASSERT_EQ(Cli(Import(dir.path / "reference.sqlite")).code, 0);
    const ArchiveBatch expected = Held(dir.path / "reference.sqlite");
    ASSERT_GT(expected.Size(), 300u);
    // Each round's records are new to the existing archive too: the writers meet on the same rows.
    // KOLMARIS_TEST_ARCHIVE: a PostgreSQL archive in place of the SQLite files.
    const char* url = std::getenv("KOLMARIS_TEST_ARCHIVE");
    for (int round = 0; round < 10; ++round) {
        const std::string station = "cellar-" + std::to_string(getpid()) + "-" + std::to_string(round);
        const std::vector<fs::path> archives =
            url ? std::vector<fs::path>{url}
                : std::vector<fs::path>{dir.path / ("new-" + std::to_string(round) + ".sqlite"),
                                        dir.path / "existing.sqlite"};
        for (const fs::path& archive : archives) {
            Program first(kCli, Import(archive, station), dir.path), second(kCli, Import(archive, station), dir.path);
            for (Program* writer : {&first, &second}) {
                const Finished done = writer->Wait();
                EXPECT_EQ(done.code, 0) << archive << ": " << done.err;
            }
            const ArchiveBatch held = Held(archive, station);
            EXPECT_TRUE(held.radon == expected.radon && held.spectra == expected.spectra &&
                        held.meteo == expected.meteo && held.dia == expected.dia)
                << archive;
            if (!url) {
                EXPECT_EQ(Pragma(archive, "PRAGMA integrity_check"), "ok") << archive;
            }
        }
    }
}

TEST_F(ArchiveProcesses, AnImportKilledAtAnyMomentLeavesAllOrNothingOfItAndTheNextOneCompletesIt)
{
    const fs::path archive = dir.path / "killed.sqlite";
    ASSERT_EQ(Cli(Import(archive, "whole")).code, 0);
    const ArchiveBatch whole = Held(archive, "whole");
    // Moments spread over an import; what must hold does not depend on where each lands.
    for (const int ms : {0, 5, 20, 50, 100}) {
        const std::string station = "killed-" + std::to_string(ms);
        {
            Program import(kCli, Import(archive, station), dir.path);
            std::this_thread::sleep_for(std::chrono::milliseconds(ms));
        }  // killed with SIGKILL
        const std::size_t held = Held(archive, station).Size();
        EXPECT_TRUE(held == 0 || held == whole.Size()) << held << " rows after a kill at " << ms << " ms";
        EXPECT_EQ(Pragma(archive, "PRAGMA integrity_check"), "ok");
        ASSERT_EQ(Cli(Import(archive, station)).code, 0);
        EXPECT_EQ(Held(archive, station).radon, whole.radon);
    }
}

TEST_F(ArchiveProcesses, ADamagedOrForeignDatabaseIsRefusedByEveryCommandAndLeftAsItIs)
{
    const fs::path damaged = dir.path / "damaged.sqlite";
    ASSERT_EQ(Cli(Import(damaged)).code, 0);
    {
        // One page in the middle, among the records, overwritten.
        std::fstream file(damaged, std::ios::in | std::ios::out | std::ios::binary);
        const auto pages = static_cast<std::streamoff>(fs::file_size(damaged) / 4096);
        ASSERT_GT(pages, 10);
        file.seekp(pages / 2 * 4096);
        file << std::string(4096, '\xA5');
    }
    const fs::path foreign = dir.path / "foreign.sqlite";
    {
        QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", "foreign");
        db.setDatabaseName(QString::fromStdString(foreign.string()));
        ASSERT_TRUE(db.open());
        QSqlQuery(db).exec("CREATE TABLE notes (id INTEGER PRIMARY KEY, text TEXT)");
        QSqlQuery(db).exec("INSERT INTO notes (text) VALUES ('kept')");
        db.close();
    }
    QSqlDatabase::removeDatabase("foreign");

    const struct {
        fs::path file;
        std::string says;
    } cases[] = {
        {damaged, "the archive is damaged: "},
        {foreign, foreign.string() + " is not an archive of this program but another program's database (tables "
                                     "notes); it was left as it is"},
    };
    for (const auto& c : cases) {
        const std::string before = ReadFile(c.file);
        for (const std::vector<std::string>& args :
             {Import(c.file), {"archive", "stats", "--archive", c.file.string()},
              {"history", "--probe", "3", "--station", "cellar", "--archive", c.file.string()}}) {
            const Finished run = Cli(args);
            EXPECT_EQ(run.code, 6) << args[0] << " " << args[1] << ": " << run.err;
            EXPECT_NE(run.err.find(c.says), std::string::npos) << run.err;
            EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
        }
        EXPECT_TRUE(ReadFile(c.file) == before) << c.file << " changed";
    }
    EXPECT_NE(Cli(Import(damaged)).err.find("sqlite3 " + damaged.string() + " .recover | sqlite3 NEW"),
              std::string::npos);
}

// A TCP port on the loopback that takes connections and never answers.
struct SilentListener {
    SilentListener()
    {
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t size = sizeof address;
        fd = socket(AF_INET, SOCK_STREAM, 0);
        EXPECT_EQ(bind(fd, reinterpret_cast<sockaddr*>(&address), size), 0);
        EXPECT_EQ(listen(fd, 4), 0);
        getsockname(fd, reinterpret_cast<sockaddr*>(&address), &size);
        port = std::to_string(ntohs(address.sin_port));
    }
    ~SilentListener() { close(fd); }

    // Waits for a connection to arrive (not taken).
    bool Called() const
    {
        pollfd p{fd, POLLIN, 0};
        return poll(&p, 1, 60000) == 1;
    }

    int fd = -1;
    std::string port;
};

TEST_F(ArchiveProcesses, APostgresServerThatNeverAnswersIsGivenUpAfterTheTimeOutAndNoPasswordIsShown)
{
    if (!QSqlDatabase::isDriverAvailable("QPSQL"))
        GTEST_SKIP() << "Qt's PostgreSQL driver is not installed";
    const SilentListener server;
    const std::string url = "postgresql://kolmaris:secret@127.0.0.1:" + server.port;
    const struct {
        std::string location, says;
    } cases[] = {
        {url + "/archive", "the PostgreSQL server at 127.0.0.1:" + server.port + " did not answer within 5 s ("},
        {url + "/archive?connect_timeout=2", " did not answer within 2 s ("},
        {url, "not a PostgreSQL URL: postgresql://kolmaris:***@127.0.0.1:" + server.port + " ("},
    };
    for (const auto& c : cases) {
        const Finished run = Cli({"archive", "stats", "--archive", c.location});
        EXPECT_EQ(run.code, 6) << run.err;
        EXPECT_NE(run.err.find(c.says), std::string::npos) << run.err;
        EXPECT_EQ(run.err.find("secret"), std::string::npos) << run.err;
        EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
    }
}

TEST_F(ArchiveProcesses, SigtermEndsADownloadWaitingForItsArchiveServer)
{
    if (!QSqlDatabase::isDriverAvailable("QPSQL"))
        GTEST_SKIP() << "Qt's PostgreSQL driver is not installed";
    const TempDir runtime(true);  // the simulator's port directory, inherited by the programs
    std::ofstream(dir.path / "scenario.json") << R"({"name": "hours", "memory": {"days": 0.2}})";
    Program simulator(kSim, {"--scenario", (dir.path / "scenario.json").string()}, dir.path);
    const std::regex said(" on COM (\\d+) ");
    std::string out;
    for (int i = 0; i < 3000 && !std::regex_search(out = simulator.Out(), said); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    std::smatch port;
    ASSERT_TRUE(std::regex_search(out, port, said)) << out;

    const SilentListener server;
    Program download(kCli,
                     {"download", "--port", port[1].str(), "--out", (dir.path / "d").string(), "--archive",
                      "postgresql://kolmaris@127.0.0.1:" + server.port + "/archive?connect_timeout=600"},
                     dir.path);
    ASSERT_TRUE(server.Called());
    kill(download.Pid(), SIGTERM);
    const Finished run = download.Wait();
    EXPECT_EQ(run.code, 130) << run.err;
    kill(simulator.Pid(), SIGTERM);
}

}  // namespace
}  // namespace kolmaris::history
