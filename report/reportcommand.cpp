/*
 * Reads the arguments of the report command and carries it out. Parsing fills a ReportOptions and
 * refuses options that do not go together; running then takes one of two sources, a scan's CSV or
 * a record in the database, and makes either the scan's page with its text summary or a test's
 * certificate. The drawing functions take the format from the output's suffix without asking
 * whether there is one, so they count on options that have passed the parser. Failures are told on
 * stderr and come back as an exit status.
 */
#include "report/reportcommand.h"

#include "core/exitstatus.h"
#include "core/optionreader.h"
#include "core/optionvalues.h"
#include "core/safetext.h"
#include "core/wholefile.h"
#include "records/databaseurl.h"
#include "report/certificate.h"
#include "report/pageoutput.h"
#include "report/pagestyle.h"
#include "report/recordsource.h"
#include "report/scanpage.h"
#include "report/scansummary.h"
#include "report/svgpage.h"

#include <QFile>
#include <QFileInfo>

#include <cstdio>

namespace kvt::report {

namespace {

void err(const QString &line)
{
    std::fputs(qUtf8Printable(QStringLiteral("kvtctl: ") + core::safeLines(line) + u'\n'), stderr);
    std::fflush(stderr);
}

// The title and the summary are escaped, since they can carry a --title or a file's name; `svg`
// goes in as it is and must be markup already. All three go to a single arg call, so a "%2" inside
// a title stays text, where chained calls would replace it. In the style a percent sign must not
// be followed by a digit, or it would be taken for a place to fill.
QString htmlPage(const QString &title, const QString &svg, const QStringList &summary)
{
    return QStringLiteral("<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n"
                          "<title>%1</title>\n<style>\n"
                          "body{font-family:\"Liberation Sans\",Arimo,Arial,Helvetica,sans-serif;"
                          "color:#000;background:#fff;margin:1em}\n"
                          "main{display:flex;flex-wrap:wrap;gap:1em;align-items:flex-start}\n"
                          "figure{margin:0;flex:1 1 60em;max-width:100%}\n"
                          "figure svg{width:100%;height:auto}\n"
                          "pre{flex:1 1 40em;font-size:.8em;overflow-x:auto}\n"
                          "</style>\n</head>\n<body>\n<main>\n<figure>\n%2\n</figure>\n"
                          "<pre>%3</pre>\n</main>\n</body>\n</html>\n")
        .arg(title.toHtmlEscaped(), svg, summary.join(u'\n').toHtmlEscaped());
}

// The scan's page and its text summary beside it.
int drawScan(const watch::ScanReport &report, const QString &output)
{
    // Made once and used twice: within the page when that is HTML, and in the text file, which is
    // written for every format.
    const QStringList summary = summaryLines(report);
    const QSizeF size(kPageWidth, scanPageHeight(report));
    const QString title = QStringLiteral("Scan report: %1").arg(report.title);
    const auto paint = [&](QPainter &painter) {
        paintScanPage(painter, report);
    };
    // The parser has refused names without a known suffix, so there is a value here; taking it
    // from an empty optional would be undefined behaviour.
    const PageFormat format = *pageFormat(output);
    const QByteArray page = format == PageFormat::Html
                                ? htmlPage(title, htmlFigure(size, title, paint), summary).toUtf8()
                                : pageBytes(format, size, title, paint);
    // The page goes first, then its summary: "out/watch.svg", then "out/watch.txt". The first
    // failure ends the loop, so a page already written stays when its summary cannot be.
    for (const auto &[file, bytes] :
         {std::pair{output, page},
          std::pair{summaryFileFor(output), (summary.join(u'\n') + u'\n').toUtf8()}}) {
        if (const QString problem = writeFile(file, bytes); !problem.isEmpty()) {
            err(problem);
            return core::kExitOutputError;
        }
    }
    return core::kExitOk;
}

int scanReport(const ReportOptions &options)
{
    QFile input(options.scanFile);
    if (!input.open(QIODevice::ReadOnly)) {
        err(QStringLiteral("cannot read %1: %2").arg(options.scanFile, input.errorString()));
        return core::kExitUsage;
    }
    watch::ScanReport report(options.stallSeconds);
    // Without --title the page is named after the file alone, its directories left off.
    report.title = options.title.isEmpty() ? QFileInfo(options.scanFile).fileName() : options.title;
    if (const core::Parsed<void> read = watch::readScan(input, report); !read.ok()) {
        err(QStringLiteral("%1: %2").arg(options.scanFile, read.error));
        return core::kExitUsage;
    }
    // A read error partway through can look like the end of the file, and readScan may then have
    // succeeded on the rows it got. The file's own error state is asked afterwards, so that part
    // of a scan is not drawn as if it were the whole.
    if (input.error() != QFileDevice::NoError) {
        err(QStringLiteral("cannot read %1: %2").arg(options.scanFile, input.errorString()));
        return core::kExitUsage;
    }
    return drawScan(report, options.output);
}

// HTML has a layout of its own from certificateHtml and does not pass through the painter; another
// format runs paintCertificate on a page of fixed size. One file is written, with no summary
// beside it.
int certificateReport(const Certificate &certificate, const QString &output)
{
    const PageFormat format = *pageFormat(output);
    const QString title = QStringLiteral("Test certificate %1").arg(certificate.recordId);
    const QByteArray bytes =
        format == PageFormat::Html
            ? certificateHtml(certificate).toUtf8()
            : pageBytes(format, QSizeF(kCertificateWidth, kCertificateHeight), title,
                        [&](QPainter &painter) { paintCertificate(painter, certificate); });
    if (const QString problem = writeFile(output, bytes); !problem.isEmpty()) {
        err(problem);
        return core::kExitOutputError;
    }
    return core::kExitOk;
}

// A test record's certificate, or a kept scan's page: which one, the record says.
int recordReport(const ReportOptions &options)
{
    LoadedRecord loaded = loadRecord(options.database, options.recordId);
    switch (loaded.kind) {
    case LoadedRecord::Kind::Test: {
        // Whether the id names a test or a scan is known only once the record is loaded, so the
        // rules on suffix and title that hold for tests are checked here and not in the parser.
        // Both come before anything is written.
        const PageFormat format = *pageFormat(options.output);
        if (format != PageFormat::Pdf && format != PageFormat::Html) {
            err(QStringLiteral("%1 is a test record: a certificate is written as .pdf or .html")
                    .arg(options.recordId));
            return core::kExitUsage;
        }
        if (!options.title.isEmpty()) {
            err(QStringLiteral("%1 is a test record: --title goes with a scan's page")
                    .arg(options.recordId));
            return core::kExitUsage;
        }
        return certificateReport(*loaded.certificate, options.output);
    }
    case LoadedRecord::Kind::Scan:
        // A title from the command line takes the place of the one loadRecord made from the
        // record's id, station, port and start.
        if (!options.title.isEmpty())
            loaded.scan->title = options.title;
        return drawScan(*loaded.scan, options.output);
    case LoadedRecord::Kind::Missing:
    case LoadedRecord::Kind::Unreadable:
        err(loaded.error);
        return core::kExitUsage;
    // Kept apart from the two kinds above, so that a script can tell records that could not be
    // read from an id that names nothing drawable.
    case LoadedRecord::Kind::Failed:
        err(loaded.error);
        return core::kExitUnavailable;
    }
    return core::kExitUnavailable;
}

} // namespace

// The last suffix alone is replaced: "runs/a.b.svg" gives "runs/a.b.txt". QFileInfo answers "." as
// the path of a bare name, so "watch.svg" has to be told apart from "./watch.svg"; each keeps the
// spelling it was given in.
QString summaryFileFor(const QString &output)
{
    const QFileInfo info(output);
    const QString base = info.completeBaseName();
    return info.path() == u"." && !output.startsWith(QStringLiteral("./"))
               ? base + QStringLiteral(".txt")
               : info.path() + u'/' + base + QStringLiteral(".txt");
}

namespace {

// The report's options, for the one reader of options.
QString takeReportOption(const QString &name, const QString &value, ReportOptions &options)
{
    // A branch answers with an error text, or falls through to the empty string at the end, which
    // means that the value was taken.
    if (name == u"output") {
        const std::optional<PageFormat> format = pageFormat(value);
        if (!format)
            return QStringLiteral("-o needs a file ending in %1, not \"%2\"")
                .arg(pageSuffixes(), value);
        // The suffix is a known one, but the build cannot serve it; saying so here comes before
        // any input is read.
        if (*format == PageFormat::Svg && !writesSvg())
            return QStringLiteral("-o needs a file ending in %1, not \"%2\": this build draws "
                                  "no SVG")
                .arg(pageSuffixes(), value);
        options.output = value;
    } else if (name == u"record") {
        // An empty recordId is how the later checks see that no record was asked for, so an empty
        // value must not get that far.
        if (value.isEmpty())
            return QStringLiteral("--record needs a record id");
        options.recordId = value;
    } else if (name == u"db") {
        const core::Parsed<records::DatabaseUrl> url = records::parseDatabaseUrl(value);
        if (!url.ok())
            return QStringLiteral("--db: ") + url.error;
        options.database = url.value;
    } else if (name == u"stall") {
        const core::Parsed<double> duration = core::parseDuration(value);
        if (!duration.ok())
            return QStringLiteral("--stall ") + duration.error;
        options.stallSeconds = duration.value;
    } else if (name == u"title") {
        options.title = value;
    }
    return {};
}

} // namespace

core::Parsed<ReportOptions> parseReportCommand(const QStringList &arguments)
{
    core::Parsed<ReportOptions> parsed;
    // A reference into the answer itself: what the callbacks below store while readOptions runs is
    // already in the value that is returned.
    ReportOptions &options = parsed.value;
    const auto fail = [&](const QString &error) {
        parsed.error = error;
        return parsed;
    };
    core::OptionGrammar grammar;
    grammar.shape = [](const QString &name) {
        static const QStringList known{QStringLiteral("output"), QStringLiteral("record"),
                                       QStringLiteral("db"), QStringLiteral("stall"),
                                       QStringLiteral("title")};
        return core::OptionShape{known.contains(name) ? core::OptionShape::Kind::Valued
                                                      : core::OptionShape::Kind::Unknown,
                                 {}};
    };
    grammar.take = [&](const QString &name, const QString &value) {
        return takeReportOption(name, value, options);
    };
    grammar.operand = [&](const QString &argument) {
        if (!options.scanFile.isEmpty())
            return QStringLiteral("report takes one scan record, not also \"%1\"").arg(argument);
        options.scanFile = argument;
        return QString();
    };
    grammar.shortNames = {{QStringLiteral("o"), QStringLiteral("output")}};
    const core::Parsed<core::ReadOptions> read = readOptions(arguments, 0, grammar);
    if (!read.ok())
        return fail(read.error);
    // Help skips the checks below, which "report --help" would fail for want of an input and an
    // output.
    if (read.value.help) {
        options.help = true;
        return parsed;
    }
    // Which options were named, whatever their values: "--stall 60" leaves stallSeconds at its
    // default, so the value alone could not show that it was given.
    const QSet<QString> &given = read.value.given;
    const bool scan = !options.scanFile.isEmpty();
    const bool record = !options.recordId.isEmpty();
    // Exactly one source is allowed. Equal flags mean both or neither, and `scan` then tells which
    // of the two messages fits.
    if (scan == record)
        return fail(scan ? QStringLiteral("report takes a scan record or --record, not both")
                         : QStringLiteral("report needs a scan record (kvtctl scan --csv FILE) or "
                                          "--record ID"));
    if (options.output.isEmpty())
        return fail(QStringLiteral("report needs -o FILE (%1)").arg(pageSuffixes()));
    if (scan && given.contains(QStringLiteral("db")))
        return fail(QStringLiteral("--db goes with --record"));
    // A kept scan's stalls were judged as it ran, over the limit it was kept with.
    if (record && given.contains(QStringLiteral("stall")))
        return fail(QStringLiteral("--stall goes with a scan's CSV: a scan record's stalls were "
                                   "judged when it was kept (over %1 s)")
                        .arg(watch::kDefaultStallSeconds));
    // The run's input is never written over, whatever the spelling or link that names it.
    QString input = options.scanFile;
    QString inputName = QStringLiteral("the scan record");
    if (record) {
        // Without --db the station's own database is the one to protect. A remote database is no
        // file on this machine, so `input` stays empty and the comparison below is passed over.
        const records::DatabaseUrl url = options.database.value_or(records::localDatabase());
        input = url.remote() ? QString() : url.path;
        inputName = QStringLiteral("the database");
    }
    // Both names are compared, so "report watch.txt -o watch.svg" is refused as well: its summary
    // would go to watch.txt. With --record the summary's name is checked even though a test writes
    // none, because the kind of record is not known yet.
    for (const auto &[what, file] :
         {std::pair{QStringLiteral("page"), options.output},
          std::pair{QStringLiteral("summary"), summaryFileFor(options.output)}}) {
        if (!input.isEmpty() && core::sameFile(file, input))
            return fail(QStringLiteral("the %1 would overwrite %2 %3").arg(what, inputName, input));
    }
    return parsed;
}

// The suffixes come from pageSuffixes, which the messages about -o quote too, so the help and the
// errors name the same ones.
QString reportHelp()
{
    return QString::fromUtf8(R"help(Usage: kvtctl report SCAN.csv -o FILE [--stall D] [--title TEXT]
       kvtctl report --record ID [--db URL] -o FILE [--title TEXT]
Pictures of a watch and of a unit's test, drawn without a display.

From a scan's CSV (kvtctl scan --csv SCAN.csv): one page with a row per
unit: availability (answers / polls), reply time over time (min to max band,
median line), silent and bad polls marked beneath, each channel's count with
its rate (counts/s), alarms shaded; the events beneath: a count unchanged
for longer than --stall (default 60 s), a count that went back (a wrap past
9999 or a reset), an alarm raised or cleared. The same numbers as text go
beside it, FILE with .txt for its suffix. FILE: %1.

From a record in the database (--db as for kvtctl test; default: the
station's own file): a test record (kvtctl test) gives a one-page
certificate, .pdf or .html; a scan record (kvtctl scan --db) gives the same
page and summary as the scan's CSV, its stalls judged over 60 s.

  -o, --output FILE  The file to write; its suffix chooses the format.
  --stall D          The time a count may stand still (90, 30s, 10m, 2h).
  --title TEXT       The page's title (default: the CSV's name, or the
                     scan record's id, station, port and start).

Exit status: 0 written; 1 the records cannot be read; 2 usage error (a --db
that names no database too), a file that cannot be read or is no scan's CSV,
no such record, a scan record kept without its report (by an older kvtctl);
5 an output that cannot be written.
)help")
        .arg(pageSuffixes());
}

int runReport(const ReportOptions &options)
{
    if (options.help) {
        // Output is buffered, so a full disk or a closed pipe may show only at the flush; both
        // calls are checked before success is reported.
        if (std::fputs(qUtf8Printable(reportHelp()), stdout) < 0 || std::fflush(stdout) != 0) {
            err(QStringLiteral("cannot write the help to standard output"));
            return core::kExitOutputError;
        }
        return core::kExitOk;
    }
    // The parser lets through exactly one source, so an empty scanFile means that a record id is
    // there.
    return options.scanFile.isEmpty() ? recordReport(options) : scanReport(options);
}

} // namespace kvt::report
