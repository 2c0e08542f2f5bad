// The cloud project's security rules (cloud/firestore.rules, cloud/storage.rules) against the local back
// end's own access checks: one table of cases (who, what, which verb) that both must answer alike. The
// rules are read with a small evaluator of the part of the rules language they use, so a rule that
// stops parsing fails here too.
#include "server/cloud/org_access.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QVariant>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <map>
#include <memory>
#include <optional>
#include <stdexcept>
#include <vector>

using namespace Qt::StringLiterals;

namespace {
namespace TAVRIN_UNIT {

/// The repository's root: TAVRIN_SOURCE_ROOT when set, else the first folder above the test program
/// that holds the cloud project's files.
QString rulesRepoRoot()
{
    // An empty value counts as unset. A set value is used as it stands, so a wrong folder only
    // shows later, when a file under it cannot be opened.
    const QString fromEnv = qEnvironmentVariable("TAVRIN_SOURCE_ROOT");
    if (!fromEnv.isEmpty())
        return fromEnv;
    // The program's own folder is tested before its parents, and the climb ends when cdUp() fails
    // at the root. applicationDirPath() needs a live QCoreApplication, so the test program has to
    // create one before this runs.
    QDir dir(QCoreApplication::applicationDirPath());
    do {
        if (dir.exists(u"cloud/firestore.rules"_s))
            return dir.path();
    } while (dir.cdUp());
    // With an empty root, the paths built by rulesReadRepoFile() are resolved against the working
    // directory.
    return {};
}

// A file that cannot be opened and a file with nothing in it both give an empty text, so callers
// must treat empty as failure.
QString rulesReadRepoFile(const QString &relative)
{
    QFile file(QDir(rulesRepoRoot()).filePath(relative));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(file.readAll());
}

// Thrown by the parser, and also during evaluation for an unknown name or function.
// RulesEvaluator::truth() does not catch it, so it ends the test instead of passing for a refusal.
struct RulesSyntaxError : std::runtime_error
{
    using std::runtime_error::runtime_error;
};

/// An evaluation that cannot go on (a field of null, a missing key): the rule grants nothing.
struct RulesEvalError
{};

// One node of a condition's tree. Nodes are shared by pointer, so copying a RulesAllow or
// RulesFunction copies no tree; the evaluator only reads them.
struct RulesExpr
{
    enum class Kind { Or, And, Not, Equal, NotEqual, In, Text, Null, Boolean, List, Reference, Call };
    Kind kind = Kind::Null;
    QString text;      ///< Text: the literal; Call: the function's name
    QStringList names; ///< Reference: "request", "auth", "uid"
    bool boolean = false;
    // Operands in source order: two for Or, And, Equal, NotEqual and In, one for Not, the elements
    // of a List, the arguments of a Call. The evaluator indexes them without checking, so the
    // parser must fill them to match the kind.
    std::vector<std::shared_ptr<RulesExpr>> parts;
};
using RulesExprPtr = std::shared_ptr<RulesExpr>;

struct RulesSegment
{
    QString literal;  ///< empty for a wildcard
    QString variable; ///< "{name}" or "{name=**}"
    // Takes the whole rest of the path, even when nothing is left, and so must be the last segment
    // of its pattern.
    bool recursive = false;
};

struct RulesAllow
{
    // Kept as written: "read" and "write" are widened to single verbs only in
    // RulesEvaluator::verbCovered(). A misspelt verb is not refused here; it just covers nothing.
    QStringList verbs;
    RulesExprPtr condition;
};

// The body is a single returned expression. It sees its parameters and the globals, not the
// wildcards of the block it is declared in.
struct RulesFunction
{
    QStringList parameters;
    RulesExprPtr body;
};

// A pattern continues from where the enclosing block's pattern stopped. The file's top block has
// an empty pattern.
struct RulesBlock
{
    std::vector<RulesSegment> pattern;
    std::vector<RulesAllow> allows;
    std::vector<std::shared_ptr<RulesBlock>> matches;
};

struct RulesFile
{
    QString service;
    RulesBlock top;
    // One table for the whole file, whichever block declares the function. A second function of
    // the same name replaces the first, so names must be unique across blocks.
    std::map<QString, RulesFunction> functions;
};

// A recursive descent parser that looks one token ahead with peek(). Each parse method consumes
// exactly its own construct and throws RulesSyntaxError otherwise. The position is never rewound
// to the start, so one object parses one text once.
class RulesParser
{
public:
    explicit RulesParser(QString text) : m_text(std::move(text)) {}

    RulesFile parse()
    {
        RulesFile file;
        expectWord(u"rules_version"_s);
        expect(u"="_s);
        // The evaluator lets "{name=**}" match zero segments, which is the meaning in version 2 of
        // the language, so a file of another version is turned away.
        if (takeString() != u"2")
            fail("rules_version must be '2'");
        expect(u";"_s);
        expectWord(u"service"_s);
        file.service = takeWord();
        // take() splits at dots, so "cloud.firestore" arrives as three tokens and is joined again
        // here.
        while (peek() == u".") {
            expect(u"."_s);
            file.service += u'.' + takeWord();
        }
        expect(u"{"_s);
        // Points into the local result, so it is for use only while parseBlock() runs below. It
        // must be set first, because a function at any depth is stored through it.
        m_functions = &file.functions;
        parseBlock(file.top);
        expect(u"}"_s);
        // Space and comments after the last brace are allowed, and must be skipped before the test
        // for the end of the text.
        skipSpace();
        if (m_pos != m_text.size())
            fail("text after the service");
        return file;
    }

private:
    [[noreturn]] void fail(const char *what) const
    {
        // The offset is where reading stopped, which is just past the offending token when take()
        // has already consumed it.
        throw RulesSyntaxError(std::string(what) + " at offset " + std::to_string(m_pos));
    }

    // Only "//" comments are skipped; a block comment is not recognised.
    void skipSpace()
    {
        while (m_pos < m_text.size()) {
            if (m_text[m_pos].isSpace()) {
                ++m_pos;
            } else if (m_text.mid(m_pos, 2) == u"//") {
                while (m_pos < m_text.size() && m_text[m_pos] != u'\n')
                    ++m_pos;
            } else {
                break;
            }
        }
    }

    /// The next token without taking it: a word, a quoted text (with its quote), or punctuation.
    QString peek()
    {
        // Scans the token and puts the position back, so a peeked token is scanned again when
        // taken. An unclosed text already throws here.
        const qsizetype at = m_pos;
        const QString token = take();
        m_pos = at;
        return token;
    }

    // An empty result means the end of the text and nothing else: even an empty quoted text comes
    // back as its two quotes.
    QString take()
    {
        skipSpace();
        if (m_pos >= m_text.size())
            return {};
        const QChar c = m_text[m_pos];
        if (c.isLetter() || c == u'_') {
            const qsizetype start = m_pos;
            while (m_pos < m_text.size() && (m_text[m_pos].isLetterOrNumber() || m_text[m_pos] == u'_'))
                ++m_pos;
            return m_text.mid(start, m_pos - start);
        }
        if (c == u'\'' || c == u'"') {
            // The quotes stay on the token so that the text 'match' cannot be mistaken for the
            // word match. There are no escapes: the next quote of the same kind ends the text.
            const qsizetype start = m_pos++;
            while (m_pos < m_text.size() && m_text[m_pos] != c)
                ++m_pos;
            if (m_pos >= m_text.size())
                fail("unclosed text");
            ++m_pos;
            return m_text.mid(start, m_pos - start);
        }
        // Tried before single characters, otherwise "==" would come out as two "=" tokens. A lone
        // "=", as after rules_version, falls through to the end.
        for (const QString &two : {u"=="_s, u"!="_s, u"&&"_s, u"||"_s}) {
            if (m_text.mid(m_pos, 2) == two) {
                m_pos += 2;
                return two;
            }
        }
        ++m_pos;
        return QString(c);
    }

    void expect(const QString &token)
    {
        // At the end of the text take() gives an empty token, which differs from the token asked
        // for, so a cut-off file fails here too.
        if (take() != token)
            fail(("expected " + token.toStdString()).c_str());
    }
    void expectWord(const QString &word) { expect(word); }

    // Keywords are not reserved: any token that starts with a letter or underscore will do.
    QString takeWord()
    {
        const QString w = take();
        if (w.isEmpty() || !(w[0].isLetter() || w[0] == u'_'))
            fail("expected a name");
        return w;
    }

    // Strips the quotes that take() leaves on: the three characters '2' give 2, and two bare
    // quotes give an empty text.
    QString takeString()
    {
        const QString t = take();
        if (t.size() < 2 || (t[0] != u'\'' && t[0] != u'"'))
            fail("expected a quoted text");
        return t.mid(1, t.size() - 2);
    }

    /// A path is written as one word: "/organizations/{orgId}/{rest=**}".
    std::vector<RulesSegment> takePath()
    {
        skipSpace();
        // Reads raw characters up to the next space, since take() would break the path at its
        // slashes and braces. A space is therefore needed before the block's opening brace: "/a{"
        // would become the segment "a{" and be refused below.
        const qsizetype start = m_pos;
        while (m_pos < m_text.size() && !m_text[m_pos].isSpace())
            ++m_pos;
        const QString path = m_text.mid(start, m_pos - start);
        if (!path.startsWith(u'/'))
            fail("a match path starts with /");
        std::vector<RulesSegment> segments;
        // The leading slash is dropped so that the split yields no empty first segment.
        // "/organizations/{orgId}/{rest=**}" gives the literal "organizations", the variable
        // "orgId" and the recursive variable "rest".
        for (const QString &s : path.mid(1).split(u'/')) {
            RulesSegment segment;
            if (s.startsWith(u'{') && s.endsWith(u'}')) {
                QString inner = s.mid(1, s.size() - 2);
                if (inner.endsWith(u"=**")) {
                    inner.chop(3);
                    segment.recursive = true;
                }
                segment.variable = inner;
            } else if (s.isEmpty() || s.contains(u'{') || s.contains(u'}')) {
                // Refuses doubled or trailing slashes, and braces that do not enclose the whole
                // segment, such as "a{b}".
                fail("bad path segment");
            } else {
                segment.literal = s;
            }
            // Looks at the segment stored before this one, so "/{b=**}" passes while "/{b=**}/c"
            // fails on reaching "c". The evaluator stops at a recursive segment and would never
            // compare what follows.
            if (!segments.empty() && segments.back().recursive)
                fail("a recursive wildcard ends its path");
            segments.push_back(segment);
        }
        return segments;
    }

    // Leaves the closing brace for the caller to take. It also returns at the end of the text,
    // where the caller's expect() then reports the missing brace.
    void parseBlock(RulesBlock &block)
    {
        while (true) {
            const QString next = peek();
            if (next == u"}" || next.isEmpty())
                return;
            take();
            if (next == u"match") {
                auto inner = std::make_shared<RulesBlock>();
                inner->pattern = takePath();
                expect(u"{"_s);
                parseBlock(*inner);
                expect(u"}"_s);
                block.matches.push_back(inner);
            } else if (next == u"allow") {
                RulesAllow allow;
                allow.verbs.append(takeWord());
                while (peek() == u",") {
                    take();
                    allow.verbs.append(takeWord());
                }
                expect(u":"_s);
                // A condition is compulsory, so each RulesAllow holds a tree that the evaluator
                // may dereference without a null check.
                expectWord(u"if"_s);
                allow.condition = parseOr();
                expect(u";"_s);
                block.allows.push_back(allow);
            } else if (next == u"function") {
                const QString name = takeWord();
                RulesFunction function;
                expect(u"("_s);
                if (peek() != u")") {
                    function.parameters.append(takeWord());
                    while (peek() == u",") {
                        take();
                        function.parameters.append(takeWord());
                    }
                }
                expect(u")"_s);
                expect(u"{"_s);
                // The body must be one return statement; local variables are not part of the
                // grammar read here.
                expectWord(u"return"_s);
                function.body = parseOr();
                expect(u";"_s);
                expect(u"}"_s);
                (*m_functions)[name] = function;
            } else {
                fail("expected match, allow or function");
            }
        }
    }

    RulesExprPtr binary(RulesExpr::Kind kind, RulesExprPtr left, RulesExprPtr right)
    {
        auto e = std::make_shared<RulesExpr>();
        e->kind = kind;
        e->parts = {std::move(left), std::move(right)};
        return e;
    }

    // Lowest precedence: operands come from parseAnd(), so "a || b && c" becomes Or(a, And(b, c)).
    // Repeated operators group to the left.
    RulesExprPtr parseOr()
    {
        RulesExprPtr left = parseAnd();
        while (peek() == u"||") {
            take();
            left = binary(RulesExpr::Kind::Or, left, parseAnd());
        }
        return left;
    }

    RulesExprPtr parseAnd()
    {
        RulesExprPtr left = parseNot();
        while (peek() == u"&&") {
            take();
            left = binary(RulesExpr::Kind::And, left, parseNot());
        }
        return left;
    }

    RulesExprPtr parseNot()
    {
        if (peek() == u"!") {
            take();
            auto e = std::make_shared<RulesExpr>();
            e->kind = RulesExpr::Kind::Not;
            // Calls itself, so "!!a" is read as two nested negations.
            e->parts = {parseNot()};
            return e;
        }
        RulesExprPtr left = parsePrimary();
        // At most one comparison is read. In "a == b == c" the second operator is left over, and
        // the caller fails on it because it expects a closing token.
        const QString op = peek();
        if (op == u"==" || op == u"!=" || op == u"in") {
            take();
            const auto kind =
                op == u"==" ? RulesExpr::Kind::Equal : (op == u"!=" ? RulesExpr::Kind::NotEqual : RulesExpr::Kind::In);
            return binary(kind, left, parsePrimary());
        }
        return left;
    }

    RulesExprPtr parsePrimary()
    {
        auto e = std::make_shared<RulesExpr>();
        const QString t = peek();
        if (t == u"(") {
            take();
            // Starts again at the lowest precedence. The brackets leave no node of their own; the
            // shape of the tree records the grouping.
            RulesExprPtr inner = parseOr();
            expect(u")"_s);
            return inner;
        }
        if (t == u"[") {
            take();
            e->kind = RulesExpr::Kind::List;
            // An empty list is allowed but a trailing comma is not: after a comma an element must
            // follow, and "]" is not one.
            if (peek() != u"]") {
                e->parts.push_back(parsePrimary());
                while (peek() == u",") {
                    take();
                    e->parts.push_back(parsePrimary());
                }
            }
            expect(u"]"_s);
            return e;
        }
        if (t.startsWith(u'\'') || t.startsWith(u'"')) {
            e->kind = RulesExpr::Kind::Text;
            e->text = takeString();
            return e;
        }
        // The words null, true and false are tested before calls and references, so none of them
        // can begin a reference or name a function that is called.
        const QString word = takeWord();
        if (word == u"null") {
            e->kind = RulesExpr::Kind::Null;
            return e;
        }
        if (word == u"true" || word == u"false") {
            e->kind = RulesExpr::Kind::Boolean;
            e->boolean = word == u"true";
            return e;
        }
        // Only a plain word can be called. For "a.b(c)" the reference ends after "b", and the
        // bracket is left for the caller to refuse.
        if (peek() == u"(") {
            take();
            e->kind = RulesExpr::Kind::Call;
            e->text = word;
            if (peek() != u")") {
                e->parts.push_back(parseOr());
                while (peek() == u",") {
                    take();
                    e->parts.push_back(parseOr());
                }
            }
            expect(u")"_s);
            return e;
        }
        e->kind = RulesExpr::Kind::Reference;
        e->names.append(word);
        while (peek() == u".") {
            take();
            e->names.append(takeWord());
        }
        return e;
    }

    QString m_text;
    qsizetype m_pos = 0;
    std::map<QString, RulesFunction> *m_functions = nullptr;
};

/// Who asks: signed out (none), or a uid with the token's claims.
struct RulesIdentity
{
    const char *label;
    // None means signed out, which the evaluator shows to the rules as a null request.auth.
    std::optional<QString> uid;
    // The same claims feed the rules' token and the local back end's callerKindOf(), so both sides
    // judge the same caller.
    QVariantMap claims;
};

// Walks the match tree for one request at a time. It keeps a reference to the RulesFile, which
// must outlive it, and allows() overwrites the request's state on each call, so one object must
// not serve two requests at once.
class RulesEvaluator
{
public:
    explicit RulesEvaluator(const RulesFile &file) : m_file(file) {}

    /// Whether any rule grants `verb` on `path` (segments below the service's root).
    bool allows(const QStringList &path, const QString &verb, const RulesIdentity &who, const QVariant &resource)
    {
        QVariantMap auth;
        if (who.uid) {
            QVariantMap token = who.claims;
            // Inserted into a copy after the claims, so the uid wins over a claim called "sub".
            token.insert(u"sub"_s, *who.uid);
            auth = {{u"uid"_s, *who.uid}, {u"token"_s, token}};
        }
        // Signed out, request.auth is present but null: comparing it with null works, while
        // reading request.auth.uid raises RulesEvalError and so grants nothing.
        m_globals = {{u"request"_s, QVariantMap{{u"auth"_s, who.uid ? QVariant(auth) : QVariant()}}},
                     {u"resource"_s, resource}};
        m_verb = verb;
        return blockAllows(m_file.top, path, {});
    }

private:
    // "read" stands for get and list, "write" for create, update and delete. Any other word must
    // equal the verb exactly.
    bool verbCovered(const QStringList &verbs) const
    {
        for (const QString &v : verbs) {
            if (v == m_verb || (v == u"read" && (m_verb == u"get" || m_verb == u"list"))
                || (v == u"write" && (m_verb == u"create" || m_verb == u"update" || m_verb == u"delete")))
                return true;
        }
        return false;
    }

    // Tries the child matches in turn, depth first, and stops at the first grant. Rules can only
    // add access: a condition that is false in one block does not undo a grant in another.
    bool blockAllows(const RulesBlock &block, const QStringList &rest, const QVariantMap &vars)
    {
        for (const auto &match : block.matches) {
            // A fresh copy for each sibling, so variables bound by a pattern that then failed do
            // not reach the next one.
            QVariantMap bound = vars;
            qsizetype at = 0;
            bool fits = true;
            for (const RulesSegment &segment : match->pattern) {
                if (segment.recursive) {
                    // With "employees" and "e1" left, "{rest=**}" binds rest to "employees/e1".
                    // With nothing left it binds an empty text and still fits.
                    bound.insert(segment.variable, rest.mid(at).join(u'/'));
                    at = rest.size();
                    break;
                }
                // The path may run out before the pattern does, so the length is tested before the
                // segment is read.
                if (at >= rest.size() || (!segment.literal.isEmpty() && segment.literal != rest[at])) {
                    fits = false;
                    break;
                }
                if (!segment.variable.isEmpty())
                    bound.insert(segment.variable, rest[at]);
                ++at;
            }
            if (!fits)
                continue;
            const QStringList remaining = rest.mid(at);
            // An allow counts only when its pattern has used up the whole path. One on
            // "/organizations/{orgId}" says nothing about "organizations/org-a/employees/e1"; that
            // needs a nested or recursive match.
            if (remaining.isEmpty()) {
                for (const RulesAllow &allow : match->allows) {
                    if (verbCovered(allow.verbs) && truth(*allow.condition, bound))
                        return true;
                }
            }
            // Descends even when nothing remains, because a nested "{name=**}" also matches zero
            // segments.
            if (blockAllows(*match, remaining, bound))
                return true;
        }
        return false;
    }

    // Errors are caught per allow, so a condition that cannot be evaluated does not keep a later
    // allow from granting. A result that is not a boolean counts as a refusal.
    bool truth(const RulesExpr &e, const QVariantMap &vars)
    {
        try {
            const QVariant v = value(e, vars);
            return v.typeId() == QMetaType::Bool && v.toBool();
        } catch (const RulesEvalError &) {
            return false;
        }
    }

    // Stricter than QVariant::toBool(), which would turn texts and numbers into booleans; here
    // they raise an evaluation error.
    bool boolOf(const RulesExpr &e, const QVariantMap &vars)
    {
        const QVariant v = value(e, vars);
        if (v.typeId() != QMetaType::Bool)
            throw RulesEvalError{};
        return v.toBool();
    }

    QVariant value(const RulesExpr &e, const QVariantMap &vars)
    {
        using K = RulesExpr::Kind;
        switch (e.kind) {
        case K::Or:
            // The C++ operators skip the right side once the left decides. With And, this lets a
            // null test on the left guard a field access on the right.
            return boolOf(*e.parts[0], vars) || boolOf(*e.parts[1], vars);
        case K::And:
            return boolOf(*e.parts[0], vars) && boolOf(*e.parts[1], vars);
        case K::Not:
            return !boolOf(*e.parts[0], vars);
        case K::Equal:
        case K::NotEqual: {
            const QVariant a = value(*e.parts[0], vars);
            const QVariant b = value(*e.parts[1], vars);
            // Null equals only null, and comparing it with anything else is simply unequal, not an
            // error. Both sides have been evaluated by now, so a missing key has already thrown.
            const bool same = (a.isNull() && b.isNull()) || (!a.isNull() && !b.isNull() && a == b);
            return e.kind == K::Equal ? same : !same;
        }
        case K::In: {
            const QVariant item = value(*e.parts[0], vars);
            const QVariant in = value(*e.parts[1], vars);
            // On a map, "in" asks for a key: 'staffId' in request.auth.token holds for the office
            // staff and not for plain org A. On a list it asks for an element.
            if (in.typeId() == QMetaType::QVariantMap)
                return in.toMap().contains(item.toString());
            if (in.typeId() == QMetaType::QVariantList)
                return in.toList().contains(item);
            throw RulesEvalError{};
        }
        case K::Text:
            return e.text;
        case K::Null:
            return QVariant();
        case K::Boolean:
            return e.boolean;
        case K::List: {
            QVariantList list;
            for (const auto &p : e.parts)
                list.append(value(*p, vars));
            return list;
        }
        case K::Reference: {
            QVariant v;
            // Path variables and parameters hide globals of the same name. An unknown name is a
            // syntax error, since treating it as a refusal would let a misspelt rule satisfy the
            // table's "false" rows.
            if (vars.contains(e.names[0]))
                v = vars.value(e.names[0]);
            else if (m_globals.contains(e.names[0]))
                v = m_globals.value(e.names[0]);
            else
                throw RulesSyntaxError("unknown name " + e.names[0].toStdString());
            // Each step needs a map that holds the key. A null value is fine as the last step but
            // not in the middle: with no stored document, resource.data stops at once.
            for (qsizetype i = 1; i < e.names.size(); ++i) {
                if (v.typeId() != QMetaType::QVariantMap || !v.toMap().contains(e.names[i]))
                    throw RulesEvalError{};
                v = v.toMap().value(e.names[i]);
            }
            return v;
        }
        case K::Call: {
            // Looked up when the call is evaluated, so a function may be declared after the rule
            // that uses it. A wrong number of arguments is treated like an unknown function.
            const auto it = m_file.functions.find(e.text);
            if (it == m_file.functions.end() || qsizetype(e.parts.size()) != it->second.parameters.size())
                throw RulesSyntaxError("unknown function " + e.text.toStdString());
            // Arguments are evaluated with the caller's variables, but the body gets only the
            // parameters. A wildcard such as orgId must be passed in to be seen there.
            QVariantMap params;
            for (qsizetype i = 0; i < it->second.parameters.size(); ++i)
                params.insert(it->second.parameters[i], value(*e.parts[std::size_t(i)], vars));
            return value(*it->second.body, params);
        }
        }
        throw RulesEvalError{};
    }

    const RulesFile &m_file;
    QVariantMap m_globals;
    QString m_verb;
};

const RulesIdentity &rulesWho(const char *label)
{
    // The office staff share the organisation's uid and differ only by their claims, so rows that
    // set them apart test the claims and not the uid.
    static const std::vector<RulesIdentity> all = {
        {"org A", u"org-a"_s, {}},
        {"org A's office staff", u"org-a"_s, {{u"staffId"_s, u"st-1"_s}, {u"isAdmin"_s, true}}},
        {"org B", u"org-b"_s, {}},
        {"signed out", std::nullopt, {}},
    };
    for (const RulesIdentity &i : all) {
        if (qstrcmp(i.label, label) == 0)
            return i;
    }
    // A mistyped label in a table stops the test instead of running the case as somebody else.
    throw std::logic_error(label);
}

// Throws rather than returning an empty RulesFile, which would refuse everything and so satisfy
// the "false" rows. The service name check catches two rule files that have been swapped.
RulesFile rulesLoad(const QString &relative, const QString &service)
{
    const QString text = rulesReadRepoFile(relative);
    if (text.isEmpty())
        throw RulesSyntaxError(relative.toStdString() + " not found below " + rulesRepoRoot().toStdString());
    RulesFile file = RulesParser(text).parse();
    if (file.service != service)
        throw RulesSyntaxError("service " + file.service.toStdString());
    return file;
}

TEST(SecurityRules, TheDocumentRulesGrantWhatTheLocalBackEndGrants)
{
    const RulesFile rules = rulesLoad(u"cloud/firestore.rules"_s, u"cloud.firestore"_s);
    RulesEvaluator evaluator(rules);
    struct Case
    {
        const char *who;
        const char *path; ///< a document, or for "list" a collection
        const char *verb;
        // Feeds both sides: the rules see it as resource.data.orgId, and the local verdict
        // compares it with the caller's uid on legacy paths.
        const char *owner; ///< the stored document's "orgId" (legacy root documents), or none
        bool allowed;
    };
    const Case cases[] = {
        {"org A", "organizations/org-a", "get", nullptr, true},
        {"org A", "organizations/org-a", "create", nullptr, true},
        {"org A", "organizations/org-a", "update", nullptr, true},
        {"org A", "organizations/org-a", "delete", nullptr, true},
        {"org A's office staff", "organizations/org-a", "get", nullptr, true},
        {"org A's office staff", "organizations/org-a", "update", nullptr, true},
        {"org B", "organizations/org-a", "get", nullptr, false},
        {"org B", "organizations/org-a", "update", nullptr, false},
        {"signed out", "organizations/org-a", "get", nullptr, false},
        {"org A", "organizations", "list", nullptr, false},
        {"org A", "organizations/org-a/employees/e1", "get", nullptr, true},
        {"org A", "organizations/org-a/employees/e1", "create", nullptr, true},
        {"org A", "organizations/org-a/employees/e1", "delete", nullptr, true},
        {"org A", "organizations/org-a/employees", "list", nullptr, true},
        {"org A's office staff", "organizations/org-a/employees/e1", "update", nullptr, true},
        {"org A's office staff", "organizations/org-a/notifications", "list", nullptr, true},
        {"org A's office staff", "organizations/org-a/staff_users/s1", "update", nullptr, true},
        {"org A", "organizations/org-a/staff_users/s1/devices/d1", "update", nullptr, true},
        {"org B", "organizations/org-a/employees/e1", "get", nullptr, false},
        {"org B", "organizations/org-a/employees", "list", nullptr, false},
        {"org B", "organizations/org-a/employees/e1", "create", nullptr, false},
        {"signed out", "organizations/org-a/employees/e1", "get", nullptr, false},
        {"org A", "organizations/org-a/private/bootstrap", "get", nullptr, true},
        {"org A", "organizations/org-a/private/bootstrap", "update", nullptr, true},
        {"org A's office staff", "organizations/org-a/private/bootstrap", "get", nullptr, false},
        {"org A's office staff", "organizations/org-a/private/bootstrap", "create", nullptr, false},
        {"org A's office staff", "organizations/org-a/private", "list", nullptr, false},
        {"org B", "organizations/org-a/private/bootstrap", "get", nullptr, false},
        // The legacy root collections: the local back end keeps them empty and refuses writes; the project
        // shows and deletes only the documents that name the organisation.
        {"org A", "rota_days/2024-01-01", "get", "org-a", true},
        {"org A", "rota_days/2024-01-01", "delete", "org-a", true},
        {"org A's office staff", "settings/s1", "get", "org-a", true},
        {"org A", "rota_days/2024-01-01", "get", "org-b", false},
        {"org A", "rota_days/2024-01-01", "delete", "org-b", false},
        {"org A", "employees/e1", "create", "org-a", false},
        {"org A", "employees/e1", "update", "org-a", false},
        {"signed out", "employees/e1", "get", "org-a", false},
        {"org A", "other/x", "get", nullptr, false},
        {"org A", "other/x", "create", nullptr, false},
    };
    for (const Case &c : cases) {
        const RulesIdentity &who = rulesWho(c.who);
        const QString verb = QString::fromLatin1(c.verb);
        const QStringList segments = QString::fromLatin1(c.path).split(u'/');
        SCOPED_TRACE(std::string(c.who) + " " + c.verb + " " + c.path);

        // The local back end's verdict, from its own check.
        bool local = false;
        // The check is not given the verb, so Allowed and Denied hold for all verbs alike. Only on
        // legacy paths does the verb matter, and that is settled in the case below.
        switch (backend::documentPathAccess(segments, who.uid.value_or(QString()), backend::callerKindOf(who.claims))) {
        case backend::PathAccess::Allowed:
            local = true;
            break;
        case backend::PathAccess::Denied:
            local = false;
            break;
        case backend::PathAccess::LegacyEmpty:
            // It holds nothing there: what it shows or deletes is at most the organisation's own.
            local = (verb == u"get" || verb == u"delete") && who.uid && c.owner && *who.uid == QLatin1String(c.owner);
            break;
        }
        EXPECT_EQ(local, c.allowed) << "local back end";

        // Firestore patterns start at "/databases/{database}/documents", so these three segments
        // come before the document's own path.
        QStringList rulesPath = QStringList{u"databases"_s, u"(default)"_s, u"documents"_s} + segments;
        // Rules match documents, not collections, so a list needs a document id at the end:
        // "organizations/org-a/employees" is asked as
        // "organizations/org-a/employees/any-document".
        if (verb == u"list")
            rulesPath.append(u"any-document"_s);
        // Stays null for rows without an owner, so a rule that reads resource.data cannot grant
        // them anything.
        QVariant resource;
        if (c.owner)
            resource = QVariantMap{{u"data"_s, QVariantMap{{u"orgId"_s, QString::fromLatin1(c.owner)}}}};
        EXPECT_EQ(evaluator.allows(rulesPath, verb, who, resource), c.allowed) << "firestore.rules";
    }
}

TEST(SecurityRules, TheStorageRulesGrantWhatTheLocalBackEndGrants)
{
    const RulesFile rules = rulesLoad(u"cloud/storage.rules"_s, u"firebase.storage"_s);
    RulesEvaluator evaluator(rules);
    struct Case
    {
        const char *who;
        const char *name; ///< an object, or for "list" the folder's prefix (with its "/")
        const char *verb;
        bool allowed;
    };
    // The "org-ab" row catches a check that compares only the start of the name:
    // "organization_logos/org-a" is a prefix of it, yet it is another folder.
    const Case cases[] = {
        {"org A", "organization_logos/org-a/logo_1.jpg", "get", true},
        {"org A", "organization_logos/org-a/logo_1.jpg", "create", true},
        {"org A", "organization_logos/org-a/logo_1.jpg", "update", true},
        {"org A", "organization_logos/org-a/logo_1.jpg", "delete", true},
        {"org A", "organization_logos/org-a/old/logo_0.jpg", "get", true},
        {"org A's office staff", "organization_logos/org-a/logo_1.jpg", "create", true},
        {"org A's office staff", "organization_logos/org-a/logo_1.jpg", "get", true},
        {"org A", "organization_logos/org-a/", "list", true},
        {"org A", "organization_logos/org-a/old/", "list", true},
        {"org A's office staff", "organization_logos/org-a/", "list", true},
        {"org B", "organization_logos/org-a/logo_1.jpg", "get", false},
        {"org B", "organization_logos/org-a/logo_1.jpg", "create", false},
        {"org B", "organization_logos/org-a/logo_1.jpg", "delete", false},
        {"org B", "organization_logos/org-a/", "list", false},
        {"signed out", "organization_logos/org-a/logo_1.jpg", "get", false},
        {"signed out", "organization_logos/org-a/", "list", false},
        {"org A", "organization_logos/org-a", "create", false},
        {"org A", "organization_logos/org-ab/logo.jpg", "create", false},
        {"org A", "organization_logos/", "list", false},
        {"org A", "other/org-a/logo.jpg", "create", false},
        {"org A", "org-a/logo.jpg", "get", false},
    };
    for (const Case &c : cases) {
        const RulesIdentity &who = rulesWho(c.who);
        const QString verb = QString::fromLatin1(c.verb);
        QString name = QString::fromLatin1(c.name);
        SCOPED_TRACE(std::string(c.who) + " " + c.verb + " " + c.name);
        // Every storage request must be signed in; the name (or listed prefix) must lie in the caller's folder.
        const bool local = who.uid && backend::storageNameAllowed(name, *who.uid);
        // The local check has been given the name with its trailing slash; the slash is cut below
        // for the rules only.
        EXPECT_EQ(local, c.allowed) << "local back end";
        // A listing is asked of the folder itself.
        while (verb == u"list" && name.endsWith(u'/'))
            name.chop(1);
        // A slash left at the end would add an empty last segment. Once it is cut, listing
        // "organization_logos/org-a/" and creating "organization_logos/org-a" ask about the same
        // path, and only the verb separates the expected true from the expected false.
        const QStringList rulesPath = QStringList{u"b"_s, u"acme.appspot.com"_s, u"o"_s} + name.split(u'/');
        EXPECT_EQ(evaluator.allows(rulesPath, verb, who, QVariant()), c.allowed) << "storage.rules";
    }
}

TEST(SecurityRules, TheProjectFileNamesBothRuleFiles)
{
    const QString text = rulesReadRepoFile(u"cloud/firebase.json"_s);
    ASSERT_FALSE(text.isEmpty()) << "cloud/firebase.json below " << rulesRepoRoot().toStdString();
    // With exceptions switched off, malformed JSON gives a discarded value, which is not an object
    // and so fails the next assertion.
    const auto json = nlohmann::json::parse(text.toStdString(), nullptr, false);
    ASSERT_TRUE(json.is_object());
    // A missing section, or a "rules" entry that is not a text, gives an empty name, so the
    // comparison below fails instead of throwing.
    const auto ruleFile = [&](const char *service) -> std::string {
        const auto it = json.find(service);
        if (it == json.end() || !it->is_object() || !it->contains("rules") || !(*it)["rules"].is_string())
            return {};
        return (*it)["rules"].get<std::string>();
    };
    // The names are relative to the folder of firebase.json, hence no "cloud/" in front.
    EXPECT_EQ(ruleFile("firestore"), "firestore.rules");
    EXPECT_EQ(ruleFile("storage"), "storage.rules");
}

TEST(SecurityRules, TheEvaluatorRefusesWhatItCannotRead)
{
    // A rules file the evaluator cannot read fails the tables above rather than passing them.
    EXPECT_THROW(RulesParser(u"rules_version = '1'; service x { }"_s).parse(), RulesSyntaxError);
    EXPECT_THROW(RulesParser(u"rules_version = '2'; service x { match /a/{b=**}/c { } }"_s).parse(), RulesSyntaxError);
    // The semicolon is missing after the condition, so expect() meets the closing brace instead.
    EXPECT_THROW(RulesParser(u"rules_version = '2'; service x { allow read: if true }"_s).parse(), RulesSyntaxError);
    const RulesFile lenient =
        RulesParser(u"rules_version = '2'; service s { match /{all=**} { allow read: if true; } }"_s).parse();
    RulesEvaluator evaluator(lenient);
    // Two segments against one recursive wildcard, with "read" covering get. The condition is
    // plain true, so even a signed-out caller is granted.
    EXPECT_TRUE(evaluator.allows({u"a"_s, u"b"_s}, u"get"_s, rulesWho("signed out"), QVariant()));
    // The path fits and the condition is true, so the refusal comes from the verb alone: "read"
    // does not cover create.
    EXPECT_FALSE(evaluator.allows({u"a"_s}, u"create"_s, rulesWho("org A"), QVariant()));
}

} // namespace TAVRIN_UNIT
} // namespace
