#include "ReportCommand.h"

#include "ReportFigures.h"
#include "ReportJson.h"
#include "ReportPdf.h"
#include "ReportSource.h"
#include "StoreReport.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QSaveFile>

#include <algorithm>
#include <charconv>
#include <filesystem>
#include <iostream>
#include <memory>
#include <string_view>

namespace kolmaris::cli {

namespace {

constexpr int kHighestReference = 1000000;  // Bq/m3

std::optional<int> Whole(std::string_view text)
{
    int value = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (text.empty() || ec != std::errc() || end != text.data() + text.size())
        return std::nullopt;
    return value;
}

// "YYYY-MM-DD" or "YYYY-MM-DD hh:mm" (or with "T"), on the terminal's clock; a day alone is its
// first second, or its last when `endOfDay`.
std::optional<TerminalTime> Date(std::string_view text, bool endOfDay)
{
    if ((text.size() != 10 && text.size() != 16) || text[4] != '-' || text[7] != '-')
        return std::nullopt;
    const auto year = Whole(text.substr(0, 4)), month = Whole(text.substr(5, 2)), day = Whole(text.substr(8, 2));
    if (!year || !month || !day || *year < 2000 || *year > 2099)
        return std::nullopt;
    TimeFields f{*year - 2000, *month, *day, endOfDay ? 23 : 0, endOfDay ? 59 : 0, endOfDay ? 59 : 0};
    if (text.size() == 16) {
        const auto hour = Whole(text.substr(11, 2)), minute = Whole(text.substr(14, 2));
        if ((text[10] != ' ' && text[10] != 'T') || text[13] != ':' || !hour || !minute)
            return std::nullopt;
        f = {f.year, f.month, f.day, *hour, *minute, 0};
    }
    TerminalTime time = 0;
    if (FieldsToTime(f, time) != kFieldsOk)
        return std::nullopt;
    const TimeFields back = TimeToFields(time);  // 31 February is no date
    if (back.day != f.day || back.month != f.month)
        return std::nullopt;
    return time;
}

bool IsUrl(const std::string& location)
{
    return location.rfind("postgresql://", 0) == 0 || location.rfind("postgres://", 0) == 0;
}

bool Save(const QString& path, const std::string& bytes, std::string& error)
{
    QSaveFile file(path);
    if (file.open(QIODevice::WriteOnly) && file.write(bytes.data(), static_cast<qint64>(bytes.size())) >= 0 &&
        file.commit())
        return true;
    error = "cannot write " + path.toStdString() + ": " + file.errorString().toStdString();
    return false;
}

void QuietRuntimeDirectory(QtMsgType type, const QMessageLogContext&, const QString& message)
{
    if (!message.startsWith("QStandardPaths: XDG_RUNTIME_DIR"))
        std::cerr << qPrintable(qFormatLogMessage(type, {}, message)) << std::endl;
}

}  // namespace

ParsedReportOptions ParseReportOptions(std::span<const char* const> args)
{
    ParsedReportOptions parsed;
    ReportOptions o;
    std::vector<std::string_view> seen;
    const auto fail = [&](std::string message) {
        parsed.error = std::move(message);
        return parsed;
    };
    for (std::size_t i = 0; i < args.size(); ++i) {
        std::string_view name = args[i] != nullptr ? args[i] : "";
        std::optional<std::string_view> attached;
        if (const auto eq = name.find('='); name.starts_with("--") && eq != std::string_view::npos) {
            attached = name.substr(eq + 1);
            name = name.substr(0, eq);
        }
        const auto value = [&]() -> std::optional<std::string_view> {
            if (attached)
                return attached;
            if (i + 1 < args.size() && args[i + 1] != nullptr && !std::string_view(args[i + 1]).starts_with("--"))
                return std::string_view(args[++i]);
            return std::nullopt;
        };
        const std::string option(name);
        if (name == "--help" || name == "-h") {
            o.help = true;
            continue;
        }
        if (!name.starts_with("-"))
            return fail("unexpected argument \"" + option + "\"");
        if (name != "--probe" && std::find(seen.begin(), seen.end(), name) != seen.end())
            return fail(option + " given twice");
        seen.push_back(name);
        if (name == "--probe") {
            // --probe 1 3, --probe 1 --probe 3, --probe 1,3
            std::optional<std::string_view> v = value();
            if (!v)
                return fail("--probe needs a MESH address from 1 to 16");
            do {
                for (std::string_view rest = *v; !rest.empty();) {
                    const std::string_view item = rest.substr(0, rest.find(','));
                    rest = item.size() < rest.size() ? rest.substr(item.size() + 1) : std::string_view();
                    const auto probe = Whole(item);
                    if (!probe || *probe < 1 || *probe > 16)
                        return fail("--probe needs a MESH address from 1 to 16, not \"" + std::string(item) + "\"");
                    if (std::find(o.probes.begin(), o.probes.end(), *probe) == o.probes.end())
                        o.probes.push_back(*probe);
                }
                v = !attached && i + 1 < args.size() && args[i + 1] != nullptr && args[i + 1][0] != '-'
                        ? std::optional<std::string_view>(args[++i])
                        : std::nullopt;
            } while (v);
        } else if (name == "--station" || name == "--archive" || name == "--out") {
            const auto v = value();
            if (!v || v->empty())
                return fail(option + (name == "--station" ? " needs a station name"
                                      : name == "--out"   ? " needs a file name"
                                                          : " needs a file or a postgresql:// URL"));
            (name == "--station" ? o.station : name == "--out" ? o.out : o.archive) = std::string(*v);
        } else if (name == "--from" || name == "--to") {
            const auto v = value();
            const auto time = v ? Date(*v, name == "--to") : std::nullopt;
            if (!time)
                return fail(option + " needs a date YYYY-MM-DD or YYYY-MM-DD hh:mm" +
                            (v ? ", not \"" + std::string(*v) + "\"" : std::string()));
            (name == "--from" ? o.from : o.to) = *time;
        } else if (name == "--reference") {
            const auto v = value();
            const auto level = v ? Whole(*v) : std::nullopt;
            if (!level || *level < 1 || *level > kHighestReference)
                return fail("--reference needs a level in Bq/m3 from 1 to " + std::to_string(kHighestReference) +
                            (v ? ", not \"" + std::string(*v) + "\"" : std::string()));
            o.reference = *level;
        } else if (name == "--format") {
            const auto v = value();
            if (v != "pdf" && v != "json")
                return fail("--format needs pdf or json");
            o.json = *v == "json";
        } else {
            return fail("report has no option \"" + option + "\"");
        }
    }
    if (!o.help) {
        if (o.from > o.to)
            return fail("--from is after --to");
        if (!o.json && o.out.empty())
            return fail("report needs --out FILE.pdf");
    }
    parsed.options = o;
    return parsed;
}

std::string ReportHelp()
{
    return "Usage: kolmaris-cli report --station NAME [--probe N ...] [--from DATE --to DATE]\n"
           "                           [--reference BQ] [--archive PATH|URL] --out FILE.pdf\n"
           "       kolmaris-cli report ... --format json [--out FILE.json]\n"
           "\n"
           "Writes the radon measurement report of a station from the archive: an A4 PDF with a\n"
           "summary page (station, probes, period, terminal meteo values, diagnostic events) and a\n"
           "page per probe (records, interval, coverage and gaps, mean, median, minimum, maximum,\n"
           "95th percentile, hours above the reference level, the 95 % interval of the mean, the\n"
           "decision against the level, a chart of the period and the daily profile). With\n"
           "--format json the same figures go to FILE.json, or to stdout without --out. Dates and\n"
           "times are on the terminal's clock (UTC+1). The count, mean, minimum, maximum and hours\n"
           "above are those \"kolmaris-cli history\" prints for the same span.\n"
           "\n"
           "Options:\n"
           "  --station NAME  the station; default \"default\"\n"
           "  --probe N ...   MESH addresses of the probes (1-16), several after one --probe,\n"
           "                  separated by commas or with --probe again; default: every probe\n"
           "                  with records in the span\n"
           "  --from DATE     first day, YYYY-MM-DD, or a time YYYY-MM-DD hh:mm; default: the\n"
           "                  first record\n"
           "  --to DATE       last day (included), or a time; default: the last record\n"
           "  --reference BQ  the reference level in Bq/m3; default 300\n"
           "  --archive PATH|URL\n"
           "                  the archive: an SQLite file, or a PostgreSQL server as\n"
           "                  postgresql://user:password@host:port/database; default\n"
           "                  ~/.local/share/kolmaris/archive.sqlite\n"
           "  --format F      pdf (default) or json\n"
           "  --out FILE      the file to write; replaced whole or left as it was\n"
           "  -h, --help      print this help and exit\n"
           "\n"
           "Exit status:\n"
           "  0    done\n"
           "  1    the archive holds no radon records of the station, span or probe asked;\n"
           "       nothing is written\n"
           "  2    bad command line\n"
           "  4    the file cannot be written\n"
           "  6    the archive cannot be opened or read\n";
}

Exit RunReport(const ReportOptions& options, CommandIo& io, TerminalTime created)
{
    const std::string location = options.archive.empty() ? history::StationArchive::DefaultLocation() : options.archive;
    std::error_code missing;
    if (!IsUrl(location) && !std::filesystem::exists(location, missing)) {
        ReportError(io.err, "there is no archive at " + location + "; downloads stored with --archive fill it");
        return Exit::Archive;
    }
    history::StationArchive archive;
    if (!OpenArchive(archive, location, io))
        return Exit::Archive;
    report::ReportRequest request{options.station, options.probes, options.from, options.to,
                                  static_cast<std::uint32_t>(options.reference)};
    report::ReportInput input;
    std::string error;
    const report::ReadResult read = report::ReadReportInput(archive, request, input, error);
    if (read != report::ReadResult::Ok) {
        ReportError(io.err, error);
        return read == report::ReadResult::ArchiveFailed ? Exit::Archive : Exit::Failed;
    }
    input.programVersion = KOLMARIS_VERSION;
    input.created = created;
    const report::Report figures = report::ComputeReport(input);
    if (options.json) {
        const std::string json = report::ReportJson(figures);
        if (options.out.empty()) {
            io.out << json << std::flush;
            return Exit::Ok;
        }
        if (!Save(QString::fromStdString(options.out), json, error)) {
            ReportError(io.err, error);
            return Exit::Files;
        }
        return Exit::Ok;
    }
    QString pdfError;
    if (!report::WriteReportPdf(figures, QString::fromStdString(options.out), pdfError)) {
        ReportError(io.err, pdfError.toStdString());
        return Exit::Files;
    }
    return Exit::Ok;
}

int ReportMain(int argc, char** argv)
{
    const ParsedReportOptions parsed =
        ParseReportOptions({const_cast<const char* const*>(argv) + 2, static_cast<std::size_t>(argc - 2)});
    if (!parsed.options) {
        ReportError(std::cerr, parsed.error + " (see kolmaris-cli report --help)");
        return static_cast<int>(Exit::Usage);
    }
    if (parsed.options->help) {
        std::cout << ReportHelp() << std::flush;
        return static_cast<int>(Exit::Ok);
    }
    // The PDF writer needs fonts, which come with a QGuiApplication; it draws on no display.
    std::unique_ptr<QCoreApplication> application;
    if (parsed.options->json) {
        application = std::make_unique<QCoreApplication>(argc, argv);
    } else {
        qputenv("QT_QPA_PLATFORM", "offscreen");
        // A nightly job has no XDG_RUNTIME_DIR, which the platform does not need; no warning about it.
        qInstallMessageHandler(QuietRuntimeDirectory);
        application = std::make_unique<QGuiApplication>(argc, argv);
    }
    ProgressBar progress(std::cerr, false);
    CommandIo io{std::cout, std::cerr, progress};
    return static_cast<int>(RunReport(*parsed.options, io, PcTimeToTerminalTime()));
}

}  // namespace kolmaris::cli
