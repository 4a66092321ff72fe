/*
 * Walks the arguments once from left to right, turning each into a long option name or an operand
 * and handing it to the grammar's callbacks. Short spellings become long names first, so the later
 * checks see one name for both. The first error ends the walk, and by then the callbacks for
 * earlier arguments have already run.
 */
#include "core/optionreader.h"

namespace kvt::core {

namespace {

// The long name an argument spells, or none: "--name", "--name=v", or a short spelling.
QString longName(const QString &argument, const OptionGrammar &grammar)
{
    // A bare "--" gives an empty name here, which readOptions() then refuses as an unexpected
    // argument.
    if (argument.startsWith(QStringLiteral("--")))
        return argument.mid(2);
    for (const auto &[shortName, name] : grammar.shortNames) {
        const QString dashed = u'-' + shortName;
        // With {"o", "output"}, "-o=x" becomes "output=x", while "-ox" matches nothing.
        if (argument == dashed || argument.startsWith(dashed + u'='))
            return name + argument.mid(dashed.size());
    }
    return {};
}

} // namespace

Parsed<ReadOptions> readOptions(const QStringList &arguments, qsizetype first,
                                const OptionGrammar &grammar)
{
    Parsed<ReadOptions> parsed;
    const auto fail = [&](const QString &error) {
        parsed.error = error;
        return parsed;
    };
    for (qsizetype i = first; i < arguments.size(); ++i) {
        const QString &argument = arguments.at(i);
        if (argument == u"--help" || argument == u"-h") {
            parsed.value.help = true;
            return parsed;
        }
        QString name = longName(argument, grammar);
        if (name.isEmpty()) {
            const bool operand = !argument.startsWith(u'-') || argument == u"-";
            if (!operand || !grammar.operand)
                return fail(QStringLiteral("unexpected argument \"%1\"").arg(argument));
            if (const QString error = grammar.operand(argument); !error.isEmpty())
                return fail(error);
            continue;
        }
        QString value;
        bool hasValue = false;
        // Only the first equals sign splits, so "name=a=b" has the value "a=b". "name=" counts as
        // having a value, an empty one, and does not use up the next argument.
        if (const qsizetype equals = name.indexOf(u'='); equals >= 0) {
            value = name.mid(equals + 1);
            name = name.left(equals);
            hasValue = true;
        }
        const OptionShape shape = grammar.shape(name);
        if (shape.kind == OptionShape::Kind::Unknown)
            return fail(shape.refusal.isEmpty() ? QStringLiteral("unknown option --%1").arg(name)
                                                : shape.refusal);
        if (parsed.value.given.contains(name))
            return fail(QStringLiteral("--%1 is given twice").arg(name));
        // Kept under the long name, so "-o a --output b" is refused as given twice.
        parsed.value.given.insert(name);
        const bool takesValue = shape.kind == OptionShape::Kind::Valued;
        if (takesValue && !hasValue) {
            if (i + 1 >= arguments.size())
                return fail(QStringLiteral("--%1 needs a value").arg(name));
            // The next argument is taken whatever it looks like: in "--output --help" the text
            // "--help" is the value and asks for no help.
            value = arguments.at(++i);
        } else if (!takesValue && hasValue) {
            return fail(QStringLiteral("--%1 takes no value").arg(name));
        }
        if (const QString error = grammar.take(name, value); !error.isEmpty())
            return fail(error);
    }
    return parsed;
}

} // namespace kvt::core
