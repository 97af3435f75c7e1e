#include "Tools/trelhost/TrelHostOptions.h"

#include <QCommandLineOption>
#include <QCommandLineParser>
#include <QLocale>
#include <QMap>

#include <cmath>

namespace TrelHost {

namespace {

const char* const kUsage =
    "Usage: trelhost [options] COMMAND [ARGS]\n"
    "Loads the search client plug-in from trelhost's own folder, as a host would, and talks to\n"
    "an indexer service through it.\n"
    "\n"
    "Commands:\n"
    "  info                          the plug-in and component descriptions\n"
    "  search TEXT [--scripts] [--no-bins]\n"
    "                                find clips (bins by default; --scripts adds scripts)\n"
    "  stats [--update]              index statistics per bin\n"
    "  get NAME                      read a service property\n"
    "  set NAME VALUE                set a service property\n"
    "  action NAME                   send an action with no payload\n"
    "  xml FILE                      send a request document as it stands ({id} in it is\n"
    "                                replaced by a fresh request id); prints every reply;\n"
    "                                FILE - reads it from standard input\n"
    "\n"
    "Options:\n"
    "  --kind bin|phonetic|search    the indexer service (or a kind number; default bin)\n"
    "  --project DIR                 project root sent with SetProjectRoots (database DIR/.db)\n"
    "  --host NAME --bin NAME...     the host's bins, sent with SetHostBins\n"
    "  --log-dir DIR                 the service's log folder\n"
    "  --languages TEXT              the service's languages\n"
    "  --workgroup FLAGS             any of installed,client,disconnected,remote\n"
    "  --arg WORD                    an extra word for the service's command line\n"
    "  --toggle PATH=on|off          a feature toggle, set before the client starts\n"
    "  --wait SECONDS                longest wait for any one request (default 30; fractions\n"
    "                                such as 0.5 too)\n"
    "  --shared                      use this user's shared indexer services, as a host\n"
    "                                does, instead of a private service for this run\n"
    "  --json                        print the result, or the error, as one JSON object\n"
    "  -v, --verbose                 trace every frame to and from the service (secrets\n"
    "                                redacted) on standard error\n"
    "  --version                     print trelhost's version\n"
    "\n"
    "Exit codes: 0 done, 1 a request failed or the output could not be written, 2 usage, 3 the\n"
    "module could not be loaded or cannot unload, 4 a request timed out, 130 interrupted.\n";

// Longer waits would not fit the futures' 32-bit millisecond time-outs.
constexpr double kMaxWaitSeconds = 2147483.0;

struct CommandSpec {
    Command command;
    int arguments;
};

const QMap<QString, CommandSpec>& Commands() {
    static const QMap<QString, CommandSpec> commands = {
        {QStringLiteral("info"), {Command::Info, 0}},
        {QStringLiteral("search"), {Command::Search, 1}},
        {QStringLiteral("stats"), {Command::Stats, 0}},
        {QStringLiteral("get"), {Command::Get, 1}},
        {QStringLiteral("set"), {Command::Set, 2}},
        {QStringLiteral("action"), {Command::Action, 1}},
        {QStringLiteral("xml"), {Command::Xml, 1}},
    };
    return commands;
}

bool ParseKind(const QString& text, int32_t* kind) {
    static const QMap<QString, int32_t> names = {
        {QStringLiteral("bin"), 1}, {QStringLiteral("phonetic"), 2}, {QStringLiteral("search"), 3}};
    if (names.contains(text)) {
        *kind = names.value(text);
        return true;
    }
    // A bare number reaches the factory unchecked, so its own refusal can be seen.
    bool ok = false;
    *kind = text.toInt(&ok);
    return ok;
}

bool ParseWorkgroup(const QString& text, TrelHostOptions* options) {
    for (const QString& flag : text.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        if (flag == QLatin1String("installed")) {
            options->workgroupInstalled = true;
        } else if (flag == QLatin1String("client")) {
            options->workgroupClient = true;
        } else if (flag == QLatin1String("disconnected")) {
            options->workgroupDisconnected = true;
        } else if (flag == QLatin1String("remote") || flag == QLatin1String("remoteinstalled")) {
            options->workgroupRemoteInstalled = true;
        } else {
            return false;
        }
    }
    return true;
}

// Whole milliseconds, at least one: 0.0001 still waits a moment rather than not at all.
bool ParseWait(const QString& text, int* waitMs) {
    bool ok = false;
    const double seconds = QLocale::c().toDouble(text.trimmed(), &ok);
    if (!ok || !(seconds > 0.0) || seconds > kMaxWaitSeconds) {
        return false;
    }
    *waitMs = qMax(1, static_cast<int>(std::ceil(seconds * 1000.0)));
    return true;
}

// --json is looked for in the words themselves, so that even a command line that cannot be
// parsed gets its error as JSON when it asked for JSON.
bool AsksForJson(const QStringList& arguments) {
    for (const QString& word : arguments.mid(1)) {
        if (word == QLatin1String("--")) {
            return false;
        }
        if (word == QLatin1String("--json") || word == QLatin1String("-json")) {
            return true;
        }
    }
    return false;
}

bool ParseToggle(const QString& text, QPair<QByteArray, bool>* toggle) {
    const int equals = text.lastIndexOf(QLatin1Char('='));
    if (equals <= 0) {
        return false;
    }
    const QString value = text.mid(equals + 1);
    if (value != QLatin1String("on") && value != QLatin1String("off")) {
        return false;
    }
    *toggle = qMakePair(text.left(equals).toUtf8(), value == QLatin1String("on"));
    return true;
}

struct Parser {
    QCommandLineParser parser;
    QCommandLineOption kind{QStringLiteral("kind"), QString(), QStringLiteral("KIND")};
    QCommandLineOption project{QStringLiteral("project"), QString(), QStringLiteral("DIR")};
    QCommandLineOption host{QStringLiteral("host"), QString(), QStringLiteral("NAME")};
    QCommandLineOption bin{QStringLiteral("bin"), QString(), QStringLiteral("NAME")};
    QCommandLineOption logDir{QStringLiteral("log-dir"), QString(), QStringLiteral("DIR")};
    QCommandLineOption languages{QStringLiteral("languages"), QString(), QStringLiteral("TEXT")};
    QCommandLineOption workgroup{QStringLiteral("workgroup"), QString(), QStringLiteral("FLAGS")};
    QCommandLineOption arg{QStringLiteral("arg"), QString(), QStringLiteral("WORD")};
    QCommandLineOption toggle{QStringLiteral("toggle"), QString(), QStringLiteral("PATH")};
    QCommandLineOption wait{QStringLiteral("wait"), QString(), QStringLiteral("SECONDS")};
    QCommandLineOption json{QStringLiteral("json")};
    QCommandLineOption shared{QStringLiteral("shared")};
    QCommandLineOption verbose{{QStringLiteral("v"), QStringLiteral("verbose")}};
    QCommandLineOption version{QStringLiteral("version")};
    QCommandLineOption scripts{QStringLiteral("scripts")};
    QCommandLineOption noBins{QStringLiteral("no-bins")};
    QCommandLineOption update{QStringLiteral("update")};
    QCommandLineOption help{{QStringLiteral("h"), QStringLiteral("help")}};

    Parser() {
        parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
        parser.addOptions({kind, project, host, bin, logDir, languages, workgroup, arg, toggle,
                           wait, json, shared, verbose, version, scripts, noBins, update, help});
    }
};

bool ReadValues(Parser& p, TrelHostOptions* options, QString* error) {
    if (p.parser.isSet(p.kind) && !ParseKind(p.parser.value(p.kind), &options->kind)) {
        *error = QStringLiteral("unknown kind: %1").arg(p.parser.value(p.kind));
        return false;
    }
    if (p.parser.isSet(p.workgroup) && !ParseWorkgroup(p.parser.value(p.workgroup), options)) {
        *error = QStringLiteral("unknown workgroup flag in: %1").arg(p.parser.value(p.workgroup));
        return false;
    }
    for (const QString& text : p.parser.values(p.toggle)) {
        QPair<QByteArray, bool> toggle;
        if (!ParseToggle(text, &toggle)) {
            *error = QStringLiteral("a toggle is PATH=on or PATH=off, not: %1").arg(text);
            return false;
        }
        options->toggles.append(toggle);
    }
    if (p.parser.isSet(p.wait) && !ParseWait(p.parser.value(p.wait), &options->waitMs)) {
        *error = QStringLiteral("--wait takes a positive number of seconds (such as 30 or 0.5), "
                                "not: %1")
                     .arg(p.parser.value(p.wait));
        return false;
    }
    if (p.parser.isSet(p.project) && p.parser.value(p.project).isEmpty()) {
        *error = QStringLiteral("--project needs a folder, not an empty name");
        return false;
    }
    options->hostBins = p.parser.values(p.bin);
    if (!options->hostBins.isEmpty() && !p.parser.isSet(p.host)) {
        *error = QStringLiteral("--bin needs --host");
        return false;
    }
    options->projectDirectory = p.parser.value(p.project);
    options->hostName = p.parser.value(p.host);
    options->logDirectory = p.parser.value(p.logDir);
    options->languages = p.parser.value(p.languages);
    options->serviceArguments = p.parser.values(p.arg);
    options->json = p.parser.isSet(p.json);
    options->shared = p.parser.isSet(p.shared);
    options->verbose = p.parser.isSet(p.verbose);
    options->searchScripts = p.parser.isSet(p.scripts);
    options->searchBins = !p.parser.isSet(p.noBins);
    options->updateStats = p.parser.isSet(p.update);
    return true;
}

bool ReadCommand(const QStringList& words, TrelHostOptions* options, QString* error) {
    if (words.isEmpty()) {
        *error = QStringLiteral("no command given");
        return false;
    }
    const auto found = Commands().constFind(words.first());
    if (found == Commands().constEnd()) {
        *error = QStringLiteral("unknown command: %1").arg(words.first());
        return false;
    }
    options->command = found->command;
    options->commandArguments = words.mid(1);
    if (options->commandArguments.size() != found->arguments) {
        *error = QStringLiteral("%1 takes %2 argument(s)").arg(words.first()).arg(found->arguments);
        return false;
    }
    return true;
}

// An option of one command given to another would be ignored without a word: refused instead.
bool CheckCommandOptions(const Parser& p, const QString& command, QString* error) {
    const struct {
        const QCommandLineOption& option;
        const char* command;
    } owned[] = {{p.scripts, "search"}, {p.noBins, "search"}, {p.update, "stats"}};
    for (const auto& own : owned) {
        if (p.parser.isSet(own.option) && command != QLatin1String(own.command)) {
            *error = QStringLiteral("--%1 belongs to the %2 command, not to %3")
                         .arg(own.option.names().constFirst(), QLatin1String(own.command), command);
            return false;
        }
    }
    return true;
}

} // namespace

TrelHostOptions::Parsed TrelHostOptions::Parse(const QStringList& arguments,
                                               TrelHostOptions* options) {
    Parsed parsed;
    parsed.json = AsksForJson(arguments);
    Parser p;
    const bool understood = p.parser.parse(arguments);
    const QStringList words = p.parser.positionalArguments();
    if (!words.isEmpty() && Commands().contains(words.first())) {
        parsed.command = words.first();
    }
    auto usageError = [&parsed](const QString& error) {
        parsed.outcome = Outcome::UsageError;
        parsed.error = error;
        return parsed;
    };
    if (!understood) {
        return usageError(p.parser.errorText());
    }
    if (p.parser.isSet(p.help)) {
        parsed.outcome = Outcome::Help;
        return parsed;
    }
    if (p.parser.isSet(p.version)) {
        parsed.outcome = Outcome::Version;
        return parsed;
    }
    QString error;
    if (!ReadValues(p, options, &error) || !ReadCommand(words, options, &error) ||
        !CheckCommandOptions(p, words.first(), &error)) {
        return usageError(error);
    }
    if (!options->searchBins && !options->searchScripts) {
        return usageError(
            QStringLiteral("--no-bins needs --scripts: a search covers bins, scripts or both"));
    }
    return parsed;
}

QString TrelHostOptions::UsageText() {
    return QString::fromLatin1(kUsage);
}

} // namespace TrelHost
