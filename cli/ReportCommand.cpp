// SPDX-License-Identifier: GPL-3.0-or-later
#include "ReportCommand.h"

#include "OptionRules.h"
#include "ReportFigures.h"
#include "ReportJson.h"
#include "ReportPdf.h"
#include "ReportSource.h"
#include "StoreReport.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QSaveFile>

#include <algorithm>
#include <filesystem>
#include <iostream>
#include <memory>
#include <string_view>

namespace kolmaris::cli {

namespace {

constexpr int kHighestReference = 1000000;  // Bq/m3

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
    std::vector<std::string> reversed;  // the library takes them last first
    for (auto it = args.rbegin(); it != args.rend(); ++it)
        reversed.emplace_back(*it != nullptr ? *it : "");

    CLI::App app("report");
    app.set_help_flag();
    app.allow_extras();
    app.option_defaults()->multi_option_policy(CLI::MultiOptionPolicy::TakeLast);
    Flag(app, "-h,--help", o.help);
    Text(app, "--station", o.station, "a station name");
    Text(app, "--archive", o.archive, "a file or a postgresql:// URL");
    Text(app, "--out", o.out, "a file name");
    Number(app, "--reference", o.reference, 1, kHighestReference, "a level in Bq/m3");
    // --probe 1 3, --probe 1 --probe 3, --probe 1,3
    const std::string address = "a MESH address from 1 to 16";
    std::vector<std::string> probeTexts;
    app.add_option("--probe", probeTexts, address)
        ->delimiter(',')
        ->multi_option_policy(CLI::MultiOptionPolicy::TakeAll)
        ->check(Needs(address, [](const std::string& text) {
            const auto n = ParseInt(text);
            return n && *n >= 1 && *n <= 16;
        }))
        ->each([&o](const std::string& text) {
            if (std::find(o.probes.begin(), o.probes.end(), *ParseInt(text)) == o.probes.end())
                o.probes.push_back(*ParseInt(text));
        });
    for (const bool to : {false, true}) {
        const std::string what = "a date YYYY-MM-DD or YYYY-MM-DD hh:mm of the years 2000-2099";
        app.add_option(to ? "--to" : "--from", what)
            ->check(Needs(what, [to](const std::string& text) { return ParseDate(text, to).has_value(); }))
            ->each([&o, to](const std::string& text) { (to ? o.to : o.from) = *ParseDate(text, to); });
    }
    app.add_option("--format", "pdf or json")
        ->check(Needs("pdf or json", [](const std::string& text) { return text == "pdf" || text == "json"; }, false))
        ->each([&o](const std::string& text) { o.json = text == "json"; });
    try {
        app.parse(reversed);
    } catch (const CLI::ParseError& error) {
        parsed.error = RefusalText(error, app);
        return parsed;
    }
    if (const std::vector<std::string> extras = app.remaining(); !extras.empty()) {
        const std::string& extra = extras.front();
        parsed.error = extra.starts_with("-") ? "report has no option \"" + extra.substr(0, extra.find('=')) + "\""
                                              : "unexpected argument \"" + extra + "\"";
        return parsed;
    }
    for (const CLI::Option* option : app.get_options()) {
        if (option->count() > 1 && option->get_name() != "--help" && option->get_name() != "--probe") {
            parsed.error = option->get_name() + " given twice";
            return parsed;
        }
    }
    if (!o.help && o.from > o.to)
        parsed.error = "--from is after --to";
    else if (!o.help && !o.json && o.out.empty())
        parsed.error = "report needs --out FILE.pdf";
    else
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
