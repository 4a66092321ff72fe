#pragma once

#include "core/parsed.h"

#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

#include <functional>
#include <utility>

namespace kvt::core {

// What a program knows of an option's name: whether it takes it, and with a value or not.
struct OptionShape {
    enum class Kind { Unknown, Switch, Valued };
    Kind kind = Kind::Unknown;
    // For an unknown name, the error; empty says "unknown option --name".
    QString refusal;
};

// One program's command line, for readOptions: its options and what it does with each.
struct OptionGrammar {
    // The shape of --`name` (without the dashes).
    std::function<OptionShape(const QString &name)> shape;
    // Reads one option's value (empty for a switch); an error text for an unusable one.
    std::function<QString(const QString &name, const QString &value)> take;
    // Reads an argument that is no option ("-" is none); null: each is an unexpected argument.
    std::function<QString(const QString &argument)> operand;
    // Short spellings: {"o", "output"} reads "-o FILE" as "--output FILE".
    QList<std::pair<QString, QString>> shortNames;
};

struct ReadOptions {
    bool help = false;   // --help or -h came before any error: the rest is not read
    QSet<QString> given; // the names of the options given
};

// Reads arguments[first] on: each option known to the grammar, given once, with a value where
// it takes one ("--name value" or "--name=value") and none where it is a switch. The errors are
// every program's: "unexpected argument", "unknown option --x", "--x is given twice",
// "--x needs a value", "--x takes no value", and the grammar's own.
Parsed<ReadOptions> readOptions(const QStringList &arguments, qsizetype first,
                                const OptionGrammar &grammar);

} // namespace kvt::core
