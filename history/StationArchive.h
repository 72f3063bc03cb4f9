// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The station archive: every record that downloads, probe readings and imported files bring, kept
// once per station in a database through Qt SQL. SQLite in one file, or a PostgreSQL server named
// by a postgresql:// URL so that many stations can feed one archive; the same tables on both,
// created and upgraded by the program, which keeps the schema version in the archive.
// Writers wait for each other: a store holds the archive's write lock from its first statement
// (another writer waits up to kBusySeconds for it), so that two jobs feeding one archive never
// fail on each other. A read that meets a database error fails with it, never with fewer rows.

#include <map>
#include <optional>
#include <string>
#include <vector>

#include <QString>

#include "ArchiveRows.h"

namespace kolmaris::history {

struct KindCounts {
    int added = 0;
    int present = 0;    // the same record was already there
    int conflicts = 0;  // a record of the same key with other values was there; kept as it was
};

struct StoreResult {
    KindCounts radon, spectra, meteo, dia;
    int undated = 0;
    int Added() const { return radon.added + spectra.added + meteo.added + dia.added; }
    int Conflicts() const { return radon.conflicts + spectra.conflicts + meteo.conflicts + dia.conflicts; }
};

struct ProbeContent {
    int radonRecords = 0;
    int spectra = 0;
    TerminalTime first = 0, last = 0;  // of the radon records
};

struct StationContent {
    int meteoRecords = 0;
    int diaEvents = 0;
    TerminalTime first = 0, last = 0;  // of the meteo records
    std::map<int, ProbeContent> probes;  // by MESH address
};

// The newest records a station's archive holds, for a download that reads only new records.
struct StationEnds {
    std::map<int, TerminalTime> radon, spectra;  // by MESH address
    std::optional<TerminalTime> meteo, dia;
    // The newest meteo record of the station's last download of the whole memory.
    std::optional<TerminalTime> wholeDownload;
    bool Empty() const { return radon.empty() && spectra.empty() && !meteo && !dia; }
};

class StationArchive {
public:
    static constexpr int kSchemaVersion = 2;
    static constexpr const char* kDefaultStation = "default";
    // How long a writer waits for another program's store or schema change.
    static constexpr int kBusySeconds = 30;
    // A PostgreSQL connection's default time-out; connect_timeout=SECONDS in the URL sets another.
    static constexpr int kConnectSeconds = 5;
    // A store whose records meet at least this many of the archive's with other values, and more
    // of those than equal ones, is another terminal's data and is refused whole.
    static constexpr int kForeignConflicts = 8;

    // Read: the archive is read only (and created or upgraded when it must be). Write: Open also
    // proves that the archive can be written, so that no work is begun that cannot be stored.
    enum class Use { Read, Write };

    StationArchive();
    ~StationArchive();
    StationArchive(const StationArchive&) = delete;
    StationArchive& operator=(const StationArchive&) = delete;

    // ~/.local/share/kolmaris/archive.sqlite (under $XDG_DATA_HOME when set).
    static std::string DefaultLocation();

    // `location`: a file path, a postgresql://user:password@host:port/database URL, or empty for
    // the default file. Creates or upgrades the tables. An SQLite file gets a quick check of its
    // pages; a damaged one, or a database of another program, is refused and left as it is.
    bool Open(const std::string& location, std::string& error, Use use = Use::Read);
    int SchemaVersion() const { return version_; }
    std::string Where() const { return where_; }

    // Adds the rows of `batch` not yet present, all in one transaction: on failure nothing of it is
    // stored and `error` says why. A PostgreSQL connection that was lost since Open is made
    // again once. Refused whole when most of the records the archive holds at the batch's times
    // differ from it (kForeignConflicts).
    // A batch of the whole memory also marks its newest meteo record as the station's StationEnds::wholeDownload.
    bool Store(const std::string& station, const ArchiveBatch& batch, StoreResult& result, std::string& error);

    // The rows of `batch` the archive does not hold with equal fields; writes nothing.
    bool Missing(const std::string& station, const ArchiveBatch& batch, ArchiveBatch& missing, std::string& error);
    bool Ends(const std::string& station, StationEnds& ends, std::string& error);

    bool Content(std::map<std::string, StationContent>& content, std::string& error);

    // Radon records of a probe from `from` to `to` (terminal times, both included), oldest first.
    bool RadonRecords(const std::string& station, int probe, TerminalTime from, TerminalTime to,
                      std::vector<RadonRow>& rows, std::string& error);

    // Everything the archive holds for `station`, each kind in key order.
    bool Rows(const std::string& station, ArchiveBatch& rows, std::string& error);

private:
    bool Upgrade(std::string& error);
    bool ProveWritable(std::string& error);
    // A transaction holding the archive's write lock.
    bool BeginWrite(std::string& error);
    bool Commit(std::string& error);
    void Rollback();
    bool Reconnect(std::string& error);
    bool Run(const QString& statement, std::string& error);

    QString connection_;
    std::string where_;
    bool postgres_ = false;
    int version_ = 0;
};

}  // namespace kolmaris::history
