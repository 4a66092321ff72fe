/*
 * Turns the JSON text of a plan into a TestPlan and back, and builds the default plan. parsePlan
 * works in stages and stops at the first fault: JSON syntax, keys given twice, the outer object,
 * then each step through readStep. planJson goes the other way through stepObject. Both directions
 * take the names of the step kinds from one table. planText and planHash work on the plan's bytes
 * alone, for the record.
 */
#include "station/testplan.h"

#include <QCryptographicHash>
#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSet>
#include <QStringDecoder>

#include <cmath>
#include <optional>
#include <vector>

namespace kvt::station {

namespace {

struct KindName {
    PlanStep::Kind kind;
    const char *name;
};

// The one place where the kinds are spelled. A new kind needs an entry here and a case in keysOf()
// and stepObject(), and each new key needs a branch in readStep(). Error messages list the names
// in this order.
constexpr KindName kKinds[] = {
    {PlanStep::Kind::Count, "count"},        {PlanStep::Kind::Calibrate, "calibrate"},
    {PlanStep::Kind::ResetAll, "reset-all"}, {PlanStep::Kind::ResetChannels, "reset-channels"},
    {PlanStep::Kind::Alarms, "alarms"},      {PlanStep::Kind::Watch, "watch"},
};

// The keys each kind of step takes beside "step".
QStringList keysOf(PlanStep::Kind kind)
{
    // readStep() refuses a key that is not listed here for the kind, so a limit put in the wrong
    // step, such as maxCount in a count step, is an error and is not ignored.
    switch (kind) {
    case PlanStep::Kind::Count:
        return {QStringLiteral("replyLimitMs")};
    case PlanStep::Kind::Calibrate:
        return {};
    case PlanStep::Kind::ResetAll:
    case PlanStep::Kind::ResetChannels:
        return {QStringLiteral("maxCount")};
    case PlanStep::Kind::Alarms:
        return {QStringLiteral("expect")};
    case PlanStep::Kind::Watch:
        return {QStringLiteral("seconds"), QStringLiteral("minPerSecond"),
                QStringLiteral("maxPerSecond")};
    }
    return {};
}

// Writes every key of the step's kind, defaults included, and none of another kind's, which
// readStep() would refuse. QJsonObject keeps its keys sorted, so the order of the inserts does not
// show in the text.
QJsonObject stepObject(const PlanStep &step)
{
    QJsonObject object;
    object.insert(QStringLiteral("step"), stepKindName(step.kind));
    switch (step.kind) {
    case PlanStep::Kind::Count:
        object.insert(QStringLiteral("replyLimitMs"), step.replyLimitMs);
        break;
    case PlanStep::Kind::Calibrate:
        break;
    case PlanStep::Kind::ResetAll:
    case PlanStep::Kind::ResetChannels:
        object.insert(QStringLiteral("maxCount"), step.maxCount);
        break;
    case PlanStep::Kind::Alarms:
        object.insert(QStringLiteral("expect"), step.alarms);
        break;
    case PlanStep::Kind::Watch:
        object.insert(QStringLiteral("seconds"), step.seconds);
        object.insert(QStringLiteral("minPerSecond"), step.minPerSecond);
        object.insert(QStringLiteral("maxPerSecond"), step.maxPerSecond);
        break;
    }
    return object;
}

// Line and column (from 1) of a character offset into the text.
QString placeOf(const QByteArray &json, int offset)
{
    int line = 1;
    int column = 1;
    for (int i = 0; i < offset && i < json.size(); ++i) {
        if (json.at(i) == '\n') {
            ++line;
            column = 1;
        } else {
            ++column;
        }
    }
    return QStringLiteral("line %1, column %2").arg(line).arg(column);
}

// A key that one object of a JSON text gives twice: its path ("steps[0].replyLimitMs") and
// the places of its first and second spelling.
struct DuplicateKey {
    QString path;
    // Offsets of the two opening quotes, in the form placeOf() takes.
    int first = 0;
    int second = 0;
};

// The text of a JSON string whose opening quote is at `at`, with its escapes decoded so that
// two spellings of one key compare equal; `at` is left past the closing quote. The text is
// JSON that parsed.
QString jsonString(const QByteArray &json, qsizetype &at)
{
    QString text;
    // `run` is the start of the plain bytes not yet copied; `at` moves ahead of it until an escape
    // or the closing quote.
    qsizetype run = ++at;
    // QString::fromUtf8 would drop a U+FEFF at the start of each piece.
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::ConvertInitialBom);
    // A piece ends at a quote or a backslash, and in UTF-8 neither byte is ever part of a longer
    // character, so no character is split between two calls.
    const auto flush = [&] {
        text += utf8(json.mid(run, at - run));
    };
    while (at < json.size() && json.at(at) != '"') {
        if (json.at(at) != '\\') {
            ++at;
            continue;
        }
        flush();
        const char escaped = at + 1 < json.size() ? json.at(at + 1) : '\\';
        at += 2;
        switch (escaped) {
        case 'b':
            text += u'\b';
            break;
        case 'f':
            text += u'\f';
            break;
        case 'n':
            text += u'\n';
            break;
        case 'r':
            text += u'\r';
            break;
        case 't':
            text += u'\t';
            break;
        case 'u':
            text += QChar(char16_t(json.mid(at, 4).toUShort(nullptr, 16)));
            at += 4;
            break;
        default: // '"', '\\' and '/' stand for themselves
            text += QLatin1Char(escaped);
            break;
        }
        run = at;
    }
    flush();
    ++at;
    return text;
}

// QJsonDocument keeps the last of a key given twice without a word, so that a plan would run
// with a limit other than the one its reader sees first: the text is scanned for them. It walks
// the text with a stack of its own, however deep the nesting.
std::optional<DuplicateKey> duplicateKey(const QByteArray &json)
{
    // One open object or array. The innermost is at the back of `levels`.
    struct Level {
        bool object = false;
        QHash<QString, int> keys; // of an object, with the place of each
        QString key;              // of an object: the key whose value is being read
        int index = 0;            // of an array: the element being read
        // True after the opening brace and after each comma of an object. It tells a key from a
        // string that is a value.
        bool wantKey = false;
    };
    std::vector<Level> levels;
    // Joins the open levels from the outside in: an object with key steps, an array at index 2 and
    // an object with key maxCount give "steps[2].maxCount".
    const auto path = [&levels] {
        QString text;
        for (const Level &level : levels) {
            if (level.object)
                text += (text.isEmpty() ? QString() : QStringLiteral(".")) + level.key;
            else
                text += QStringLiteral("[%1]").arg(level.index);
        }
        return text;
    };
    for (qsizetype at = 0; at < json.size();) {
        const char c = json.at(at);
        // A string is taken whole, so braces and commas inside it never touch the stack.
        // jsonString() has already moved `at` past it, hence the continue without a step.
        if (c == '"') {
            const int place = int(at);
            const QString text = jsonString(json, at);
            if (!levels.empty() && levels.back().object && levels.back().wantKey) {
                Level &level = levels.back();
                // Set before the lookup, because path() ends with this key when it turns out to be
                // the second.
                level.key = text;
                level.wantKey = false;
                if (const auto seen = level.keys.constFind(text); seen != level.keys.cend())
                    return DuplicateKey{path(), *seen, place};
                level.keys.insert(text, place);
            }
            continue;
        }
        if (c == '{' || c == '[') {
            // Only brackets, commas and strings matter here. Colons, numbers, literals and spaces
            // are stepped over, as the text is known to be JSON.
            levels.push_back(Level{c == '{', {}, {}, 0, c == '{'});
        } else if ((c == '}' || c == ']') && !levels.empty()) {
            levels.pop_back();
        } else if (c == ',' && !levels.empty()) {
            if (levels.back().object)
                levels.back().wantKey = true;
            else
                ++levels.back().index;
        }
        ++at;
    }
    return std::nullopt;
}

// Both limits are allowed values, and `out` is left as it was on failure. JSON has one number
// type, so 5.0 passes as 5, while 5.5 and the text "5" do not. The range is checked before the
// cast, since converting a double that does not fit an int is undefined.
bool wholeNumber(const QJsonValue &value, int low, int high, int *out)
{
    if (!value.isDouble())
        return false;
    const double number = value.toDouble();
    if (number != std::floor(number) || number < low || number > high)
        return false;
    *out = int(number);
    return true;
}

// Limits and `out` as in wholeNumber(), but fractions pass. A NaN would be neither below nor above
// the limits, so isfinite() has to catch it.
bool decimal(const QJsonValue &value, double low, double high, double *out)
{
    if (!value.isDouble())
        return false;
    const double number = value.toDouble();
    if (!std::isfinite(number) || number < low || number > high)
        return false;
    *out = number;
    return true;
}

// One step object into a step; an error text without the place.
QString readStep(const QJsonObject &object, PlanStep *step, QString *key)
{
    // The kind is read first, since it decides which other keys are allowed. `key` always names
    // the key being looked at, so that parsePlan() can put it in front of the error.
    const QJsonValue kindValue = object.value(QStringLiteral("step"));
    *key = QStringLiteral("step");
    bool found = false;
    for (const KindName &named : kKinds) {
        // toString() gives an empty text for a value that is no string, which matches no name, so
        // a number here ends in the "must be one of" message.
        if (kindValue.toString() == QLatin1String(named.name)) {
            step->kind = named.kind;
            found = true;
        }
    }
    if (!found) {
        QStringList names;
        for (const KindName &named : kKinds)
            names << QString::fromLatin1(named.name);
        return kindValue.isUndefined() ? QStringLiteral("every step needs \"step\": one of %1")
                                             .arg(names.join(QStringLiteral(", ")))
                                       : QStringLiteral("\"step\" must be one of %1")
                                             .arg(names.join(QStringLiteral(", ")));
    }
    const QStringList allowed = keysOf(step->kind);
    // The keys come in sorted order, not the file's, so of two bad keys the first by name is
    // reported. A key left out keeps the value PlanStep gives it.
    for (auto it = object.begin(); it != object.end(); ++it) {
        *key = it.key();
        if (it.key() != u"step" && !allowed.contains(it.key()))
            return allowed.isEmpty() ? QStringLiteral("a %1 step takes no \"%2\"")
                                           .arg(stepKindName(step->kind), it.key())
                                     : QStringLiteral("a %1 step takes %2, not \"%3\"")
                                           .arg(stepKindName(step->kind),
                                                QStringLiteral("\"") +
                                                    allowed.join(QStringLiteral("\", \"")) + u'"',
                                                it.key());
        const QJsonValue value = it.value();
        if (it.key() == u"replyLimitMs") {
            if (!wholeNumber(value, 1, 60000, &step->replyLimitMs))
                return QStringLiteral("must be whole milliseconds from 1 to 60000");
        } else if (it.key() == u"maxCount") {
            if (!wholeNumber(value, 0, 9999, &step->maxCount))
                return QStringLiteral("must be a whole count from 0 to 9999");
        } else if (it.key() == u"expect") {
            // A value that is no string becomes an empty text here, so the loop has nothing to
            // visit and `ok` is already false. In "00100000" the 1 belongs to channel 3.
            const QString flags = value.toString();
            bool ok = value.isString() && flags.size() == 8;
            for (const QChar c : flags)
                ok = ok && (c == u'0' || c == u'1');
            if (!ok)
                return QStringLiteral("must be eight alarm flags 0 or 1, channel 1 first, such "
                                      "as \"00000000\"");
            step->alarms = flags;
        } else if (it.key() == u"seconds") {
            if (!decimal(value, 1, 3600, &step->seconds))
                return QStringLiteral("must be seconds from 1 to 3600");
        } else if (it.key() == u"minPerSecond") {
            if (!decimal(value, 0, 10000, &step->minPerSecond))
                return QStringLiteral("must be counts a second from 0 to 10000");
        } else if (it.key() == u"maxPerSecond") {
            if (!decimal(value, 0, 10000, &step->maxPerSecond))
                return QStringLiteral("must be counts a second from 0 to 10000");
        }
    }
    *key = QString();
    // Compared only after the loop, when both limits are final, whether given or left at their
    // defaults. Equal limits pass. `key` is empty by now, as the fault lies with the step and not
    // with one key.
    if (step->kind == PlanStep::Kind::Watch && step->minPerSecond > step->maxPerSecond)
        return QStringLiteral("minPerSecond is above maxPerSecond");
    return {};
}

} // namespace

// Empty for a kind that has no entry in the table.
QString stepKindName(PlanStep::Kind kind)
{
    for (const KindName &named : kKinds) {
        if (named.kind == kind)
            return QString::fromLatin1(named.name);
    }
    return {};
}

// Sets nothing but the kinds, so the limits are PlanStep's own defaults. There is no watch step in
// it.
TestPlan defaultPlan()
{
    TestPlan plan;
    plan.name = QStringLiteral("end-of-line");
    PlanStep count;
    count.kind = PlanStep::Kind::Count;
    PlanStep calibrate;
    calibrate.kind = PlanStep::Kind::Calibrate;
    PlanStep resetAll;
    resetAll.kind = PlanStep::Kind::ResetAll;
    PlanStep resetChannels;
    resetChannels.kind = PlanStep::Kind::ResetChannels;
    PlanStep alarms;
    alarms.kind = PlanStep::Kind::Alarms;
    plan.steps = {count, calibrate, resetAll, resetChannels, alarms};
    return plan;
}

// The steps stay in the order they run, as they are an array.
QByteArray planJson(const TestPlan &plan)
{
    QJsonArray steps;
    for (const PlanStep &step : plan.steps)
        steps.append(stepObject(step));
    QJsonObject object;
    object.insert(QStringLiteral("plan"), plan.name);
    object.insert(QStringLiteral("steps"), steps);
    return QJsonDocument(object).toJson(QJsonDocument::Indented);
}

core::Parsed<TestPlan> parsePlan(const QByteArray &json)
{
    core::Parsed<TestPlan> parsed;
    // Returns `parsed` with its error set. The value is filled in only at the very end, so a
    // failed result carries no half-read plan.
    const auto fail = [&](const QString &place, const QString &why) {
        parsed.error = place.isEmpty() ? why : place + QStringLiteral(": ") + why;
        return parsed;
    };
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(json, &error);
    if (error.error != QJsonParseError::NoError)
        return fail(placeOf(json, error.offset), error.errorString());
    // Comes after the parse, because the scan relies on well-formed JSON, and before any value is
    // used, because `document` holds just one of the two.
    if (const std::optional<DuplicateKey> twice = duplicateKey(json))
        return fail(twice->path,
                    QStringLiteral("given twice, at %1 and again at %2")
                        .arg(placeOf(json, twice->first), placeOf(json, twice->second)));
    if (!document.isObject())
        return fail(QString(), QStringLiteral("a plan is one JSON object, {\"plan\": ..., "
                                              "\"steps\": [...]}"));
    const QJsonObject object = document.object();
    // An unknown key is an error, so that a misspelled "steps" is reported by its own name.
    for (auto it = object.begin(); it != object.end(); ++it) {
        if (it.key() != u"plan" && it.key() != u"steps")
            return fail(it.key(), QStringLiteral("a plan takes \"plan\" and \"steps\" only"));
    }
    TestPlan plan;
    const QJsonValue name = object.value(QStringLiteral("plan"));
    // The name may be left out. toString() then gives an empty text, which runTest() shows as
    // "(unnamed)".
    if (!name.isUndefined() && !name.isString())
        return fail(QStringLiteral("plan"), QStringLiteral("must be the plan's name, a text"));
    plan.name = name.toString();
    const QJsonValue steps = object.value(QStringLiteral("steps"));
    // A missing key is undefined, which is no array either. A parsed plan therefore has at least
    // one step.
    if (!steps.isArray() || steps.toArray().isEmpty())
        return fail(QStringLiteral("steps"), QStringLiteral("must be a list of one step or more"));
    const QJsonArray list = steps.toArray();
    for (qsizetype i = 0; i < list.size(); ++i) {
        // Counted from 0, as in the paths of duplicateKey().
        const QString place = QStringLiteral("steps[%1]").arg(i);
        if (!list.at(i).isObject())
            return fail(place, QStringLiteral("a step is an object, {\"step\": \"count\", ...}"));
        PlanStep step;
        QString key;
        // A fault in one key reads "steps[1].maxCount: must be a whole count from 0 to 9999"; one
        // of the step as a whole starts with "steps[1]: ".
        if (const QString why = readStep(list.at(i).toObject(), &step, &key); !why.isEmpty())
            return fail(key.isEmpty() ? place : place + u'.' + key, why);
        plan.steps.append(step);
    }
    parsed.value = plan;
    return parsed;
}

// Keeps a byte-order mark as U+FEFF, so that the text, encoded as UTF-8 again, gives the bytes
// that were hashed.
QString planText(const QByteArray &file)
{
    // QString::fromUtf8 drops a leading byte-order mark.
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::ConvertInitialBom);
    return decoder(file);
}

// Takes the bytes as they are, so two files that differ only in spacing have different hashes. The
// result is 64 lowercase hex digits.
QString planHash(const QByteArray &text)
{
    return QString::fromLatin1(QCryptographicHash::hash(text, QCryptographicHash::Sha256).toHex());
}

} // namespace kvt::station
