/*
 * Runs the parsed script tree: each expression node's eval yields a ScriptValue and each statement
 * node's exec yields a Flow, all working on one shared Runtime that holds the globals, the stack
 * of call frames, the active with-objects and the step counter. A name is looked up in the current
 * frame, then globals, with-objects, script routines, system names, global-unit methods and lastly
 * the host. Script routines run in a pushed Frame with var parameters copied back afterwards,
 * while global-unit and class methods go through callMethod. Library failures inside a node are
 * rethrown by guarded as script errors carrying that node's line and column, and break, continue
 * and exit travel upward as Flow values instead of exceptions.
 */
#include "platform/report/script/nodes.h"
#include "platform/rtl/format.h"

#include <QLocale>
#include <cmath>
#include <limits>

namespace quandor::script {

namespace {

// Turns a failure of the run time inside a node into a script run-time error at that node;
// script errors and the silent abort pass unchanged.
template <class F> auto guarded(const Node& at, F&& f) -> decltype(f()) {
    // The two rethrow clauses come before the general one so that an error already positioned at a
    // deeper node keeps its own line and column and an abort passes through untouched.
    try {
        return f();
    } catch (const EScriptRuntimeError&) {
        throw;
    } catch (const EAbort&) {
        throw;
    } catch (const Exception& e) {
        throw EScriptRuntimeError(e.message(), at.line, at.column);
    }
}

bool isSystemName(const QString& upper) {
    // Names ending in '#' and six fixed names are the only ones for which the host's system
    // variables are asked.
    return upper.endsWith(u'#') || upper == u"PAGE" || upper == u"TOTALPAGES" || upper == u"LINE" ||
           upper == u"DATE" || upper == u"TIME";
}

bool systemValue(Runtime& rt, const QString& upper, ScriptValue& out) {
    Variant v;
    // The host's answer comes first, so it can supply its own DATE and TIME; for PAGE, TOTALPAGES,
    // LINE and '#' names without a host answer the result is false.
    if (rt.host && rt.host->systemVariable(upper, v)) {
        out = v;
        return true;
    }
    if (upper == u"DATE") {
        out = Variant::fromDateTime(Date());
        return true;
    }
    if (upper == u"TIME") {
        out = Variant::fromDateTime(Time());
        return true;
    }
    return false;
}

bool isOrdinalKind(const Variant& v) {
    // Booleans count as ordinals, so they take the integer branches of arithmetic and comparison
    // together with Integer and Int64.
    return v.type() == VarType::Integer || v.type() == VarType::Int64 ||
           v.type() == VarType::Boolean;
}

Variant intResult(qint64 v) {
    // Same narrowing as in the built-ins: results that fit in 32 bits come back as Integer, others
    // as Int64.
    if (v >= std::numeric_limits<int>::min() && v <= std::numeric_limits<int>::max())
        return Variant(static_cast<int>(v));
    return Variant(v);
}

// A text that reads as a number takes part in arithmetic as that number.
bool numericText(const Variant& v, double& out) {
    // Blanks around the text are ignored, so ' 12 ' counts as 12.
    return v.isString() && TryStrToFloat(v.toString().trimmed(), out);
}

// Texts joined by '+'; a loop that doubles a text would otherwise take all memory.
Variant joined(const Variant& a, const Variant& b) {
    const QString x = a.toString(), y = b.toString();
    // The length is checked before the texts are joined, so a too-long result is never built.
    if (x.size() + y.size() > ScriptContext::MaxStringLength)
        throw Exception(
            QStringLiteral("Zeichenkette zu lang: mehr als %1 Zeichen")
                .arg(QLocale(QLocale::German).toString(ScriptContext::MaxStringLength)));
    return Variant(x + y);
}

Variant arithmetic(BinOp op, const Variant& a, const Variant& b) {
    // Null in either operand makes the result Null for all four operators.
    if (a.isNull() || b.isNull()) return Variant::Null();
    if (op == BinOp::Add) {
        // With a text involved, two texts always join, while a text with a non-text joins unless
        // the text reads as a number and the other operand is assigned. So 'a' + 3 gives 'a3', '5'
        // + 3 goes on to the numeric code below and gives 8, and '5' plus an unassigned value
        // joins.
        if (a.isString() || b.isString()) {
            double x, y;
            const bool an = !a.isString() ? a.type() != VarType::Unassigned : numericText(a, x);
            const bool bn = !b.isString() ? b.type() != VarType::Unassigned : numericText(b, y);
            if (a.isString() && b.isString()) return joined(a, b);
            if (!(an && bn)) return joined(a, b);
        }
    }
    const bool dateA = a.type() == VarType::DateTime, dateB = b.type() == VarType::DateTime;
    // Exact 64-bit integer arithmetic is used only when both operands are ordinals and the
    // operator is not '/'; 7 * 6 gives Integer 42, while 7 / 2 always takes the double path and
    // gives 3.5. On 64-bit overflow the code falls through to double arithmetic.
    if (isOrdinalKind(a) && isOrdinalKind(b) && op != BinOp::Div) {
        const qint64 x = a.toInt64(), y = b.toInt64();
        qint64 r = 0;
        bool overflow = false;
        switch (op) {
        case BinOp::Add:
            overflow = __builtin_add_overflow(x, y, &r);
            break;
        case BinOp::Sub:
            overflow = __builtin_sub_overflow(x, y, &r);
            break;
        case BinOp::Mul:
            overflow = __builtin_mul_overflow(x, y, &r);
            break;
        default:
            break;
        }
        if (!overflow) return intResult(r);
    }
    // An unassigned operand counts as 0.
    const double x = a.isUnassigned() ? 0.0 : a.toDouble();
    const double y = b.isUnassigned() ? 0.0 : b.toDouble();
    double r = 0;
    switch (op) {
    case BinOp::Add:
        r = x + y;
        break;
    case BinOp::Sub:
        r = x - y;
        break;
    case BinOp::Mul:
        r = x * y;
        break;
    case BinOp::Div:
        // Only '/' is checked for zero here; div and mod are checked in BinaryExpr.
        if (y == 0) throw Exception(QStringLiteral("Division durch Null"));
        r = x / y;
        break;
    default:
        break;
    }
    // date + days stays a date; the difference of two dates is a number of days
    if ((op == BinOp::Add && (dateA != dateB)) || (op == BinOp::Sub && dateA && !dateB))
        return Variant::fromDateTime(r);
    return Variant(r);
}

qint64 ordinal(const Variant& v) {
    // Doubles, dates and texts must hold a whole number: 3.0 and '7' are accepted, 3.5 raises an
    // error. The 9.2e18 bound keeps the cast to qint64 defined.
    if (v.type() == VarType::Double || v.type() == VarType::DateTime || v.isString()) {
        const double d = v.toDouble();
        if (d != std::trunc(d) || std::fabs(d) > 9.2e18)
            throw Exception(QStringLiteral("Ganzzahl erwartet: %1").arg(v.toString()));
        return static_cast<qint64>(d);
    }
    return v.toInt64();
}

// -1, 0, 1; 2 when the values have no order (Null against anything else)
int compareValues(const Variant& a, const Variant& b) {
    // Null equals only Null; against any other value the 2 makes every ordering operator and '='
    // false and '<>' true.
    if (a.isNull() || b.isNull()) return a.isNull() && b.isNull() ? 0 : 2;
    auto textCompare = [](const QString& x, const QString& y) {
        const int c = x.compare(y);
        return c < 0 ? -1 : (c > 0 ? 1 : 0);
    };
    // Two texts compare case-sensitively, character code by character code.
    if (a.isString() && b.isString()) return textCompare(a.toString(), b.toString());
    // A text and a non-text compare as numbers only when the text reads as a number and the other
    // side is not unassigned, Bytes or an array; otherwise both compare as texts. So '10' against
    // 9 gives 1, while 'abc' against 9 compares 'abc' with '9'.
    if (a.isString() || b.isString()) {
        const Variant& text = a.isString() ? a : b;
        const Variant& other = a.isString() ? b : a;
        double t;
        if (other.isUnassigned()) return textCompare(a.toString(), b.toString());
        if (!numericText(text, t) || other.type() == VarType::Bytes || other.isArray())
            return textCompare(a.toString(), b.toString());
    }
    // Two ordinals compare exactly in 64 bits, with no double rounding for values beyond 2^53.
    if (isOrdinalKind(a) && isOrdinalKind(b)) {
        const qint64 x = a.toInt64(), y = b.toInt64();
        return x < y ? -1 : (x > y ? 1 : 0);
    }
    const double x = a.isUnassigned() ? 0.0 : a.toDouble();
    const double y = b.isUnassigned() ? 0.0 : b.toDouble();
    return x < y ? -1 : (x > y ? 1 : 0);
}

Variant logic(BinOp op, const Variant& a, const Variant& b) {
    // If either side is Boolean, both are taken as truth values and and/or/xor are logical, xor
    // being x != y; otherwise the operators work bitwise on whole numbers.
    if (a.type() == VarType::Boolean || b.type() == VarType::Boolean) {
        const bool x = a.toBool(), y = b.toBool();
        switch (op) {
        case BinOp::And:
            return Variant(x && y);
        case BinOp::Or:
            return Variant(x || y);
        default:
            return Variant(x != y);
        }
    }
    const qint64 x = ordinal(a), y = ordinal(b);
    switch (op) {
    case BinOp::And:
        return intResult(x & y);
    case BinOp::Or:
        return intResult(x | y);
    case BinOp::Xor:
        return intResult(x ^ y);
    case BinOp::Shl:
        // Shift counts outside 0..63 give 0. The shift runs on the unsigned bit pattern, so shr
        // fills with zeros: -1 shr 60 gives 15.
        return intResult(y < 0 || y > 63 ? 0 : static_cast<qint64>(static_cast<quint64>(x) << y));
    case BinOp::Shr:
        return intResult(y < 0 || y > 63 ? 0 : static_cast<qint64>(static_cast<quint64>(x) >> y));
    default:
        return {};
    }
}

} // namespace

Variant initialValueFor(const QString& typeName) {
    // The type name is matched case-insensitively. Integer types start at 0, floating types at
    // 0.0, text types empty, Boolean false and the date types at date 0; any other name, such as
    // Variant or a class, gets a default-constructed Variant.
    const QString t = typeName.toUpper();
    static const QStringList ints = {QStringLiteral("INTEGER"),  QStringLiteral("INT"),
                                     QStringLiteral("LONGINT"),  QStringLiteral("SMALLINT"),
                                     QStringLiteral("SHORTINT"), QStringLiteral("BYTE"),
                                     QStringLiteral("WORD"),     QStringLiteral("CARDINAL"),
                                     QStringLiteral("LONGWORD"), QStringLiteral("INT64")};
    static const QStringList floats = {QStringLiteral("DOUBLE"),   QStringLiteral("EXTENDED"),
                                       QStringLiteral("REAL"),     QStringLiteral("SINGLE"),
                                       QStringLiteral("CURRENCY"), QStringLiteral("FLOAT")};
    static const QStringList texts = {
        QStringLiteral("STRING"), QStringLiteral("ANSISTRING"),    QStringLiteral("WIDESTRING"),
        QStringLiteral("CHAR"),   QStringLiteral("UNICODESTRING"), QStringLiteral("SHORTSTRING")};
    if (ints.contains(t)) return Variant(0);
    if (floats.contains(t)) return Variant(0.0);
    if (texts.contains(t)) return Variant(QString());
    if (t == u"BOOLEAN") return Variant(false);
    if (t == u"TDATETIME" || t == u"TDATE" || t == u"TTIME" || t == u"DATE")
        return Variant::fromDateTime(0);
    return {};
}

void Runtime::fail(const Node& at, const QString& message) const {
    // The error takes its position from the node, so every failure points at the script text that
    // caused it.
    throw EScriptRuntimeError(message, at.line, at.column);
}

void Runtime::stepLimitReached(const Node& at) const {
    // The limit is printed with German digit grouping.
    fail(at, QStringLiteral("Skript abgebrochen: mehr als %1 Schleifendurchläufe und Aufrufe "
                            "(Endlosschleife?)")
                 .arg(QLocale(QLocale::German).toString(stepLimit)));
}

bool Runtime::readVariable(const QString& upper, ScriptValue& out) const {
    // Only the innermost frame is searched, so a routine never sees its caller's locals. Object
    // entries are checked before plain values and globals after the frame, so a local shadows a
    // global of the same name.
    if (!frames.empty()) {
        const Frame& f = frames.back();
        if (const auto o = f.objectLocals.constFind(upper); o != f.objectLocals.constEnd()) {
            out = ScriptValue::ofObject(*o);
            return true;
        }
        if (const auto it = f.locals.constFind(upper); it != f.locals.constEnd()) {
            out = *it;
            return true;
        }
    }
    if (const auto o = globalObjects.constFind(upper); o != globalObjects.constEnd()) {
        out = ScriptValue::ofObject(*o);
        return true;
    }
    if (const auto it = globals.constFind(upper); it != globals.constEnd()) {
        out = *it;
        return true;
    }
    return false;
}

bool Runtime::writeValue(const QString& upper, const ScriptValue& value) {
    // Keeps the two maps in step: an object goes into the object map with an empty placeholder in
    // the value map, so contains() on the value map still finds the name; a plain value removes
    // any old object entry for that name.
    auto store = [&](QHash<QString, Variant>& vars, QHash<QString, ScriptObject*>& objects) {
        if (value.object) {
            objects.insert(upper, value.object);
            vars.insert(upper, Variant());
        } else {
            objects.remove(upper);
            vars.insert(upper, value.value);
        }
    };
    if (!frames.empty()) {
        Frame& f = frames.back();
        // Only names that already exist are written: a local of the current frame, the running
        // function's own name, then a global. An unknown name returns false, so no variable is
        // ever created here.
        if (f.locals.contains(upper)) {
            store(f.locals, f.objectLocals);
            return true;
        }
        if (f.routine && f.routine->isFunction && upper == f.routine->upper) {
            store(f.locals, f.objectLocals); // FuncName := value sets the result
            // The entry stored under the function's name is moved to RESULT, so for plain values
            // 'F := 5' inside F and 'Result := 5' set the same return value.
            f.locals.insert(QStringLiteral("RESULT"), f.locals.take(upper));
            return true;
        }
    }
    if (globals.contains(upper)) {
        store(globals, globalObjects);
        return true;
    }
    return false;
}

bool Runtime::writeVariable(const QString& upper, const Variant& value) {
    return writeValue(upper, ScriptValue(value));
}

const Routine* Runtime::findRoutine(const QString& upper) const {
    // With no valid program there are no routines; keys of the routine table are upper-case.
    if (!program.isValid()) return nullptr;
    const auto& routines = program.m_node->routines;
    const auto it = routines.constFind(upper);
    return it == routines.constEnd() ? nullptr : it->get();
}

Variant Runtime::toVariant(const Node& at, const ScriptValue& v) const {
    // Where a plain value is required an object is rejected, and the message names the object's
    // class.
    if (v.object)
        fail(at, QStringLiteral("Ein Objekt (%1) kann hier nicht als Wert stehen")
                     .arg(v.object->scriptClassName()));
    return v.value;
}

ScriptValue Runtime::evalValue(const Expr& expression) {
    return expression.eval(*this);
}

ScriptValue Runtime::callRoutine(const Node& at, const Routine& routine,
                                 const std::vector<ExprPtr>* argExprs,
                                 const std::vector<ScriptValue>& args) {
    // Parameters with defaults are optional, so a routine declared with (A; B = 1) accepts one or
    // two arguments. The count and depth checks come before step, so a rejected call is not
    // counted.
    int required = 0;
    for (const auto& p : routine.params)
        if (!p.hasDefault) ++required;
    if (static_cast<int>(args.size()) < required || args.size() > routine.params.size())
        fail(at, QStringLiteral("Falsche Anzahl von Parametern für '%1'").arg(routine.name));
    // MaxCallDepth stops runaway script recursion before it exhausts the native stack.
    if (depth >= ScriptContext::MaxCallDepth)
        fail(at, QStringLiteral("Zu tiefe Verschachtelung von Aufrufen ('%1')").arg(routine.name));
    step(at);

    Frame frame;
    frame.routine = &routine;
    // Each parameter gets a slot in the new frame: object arguments go to objectLocals with an
    // empty placeholder in locals, and missing trailing arguments take their declared default.
    for (size_t i = 0; i < routine.params.size(); ++i) {
        const ScriptParameter& p = routine.params[i];
        const QString key = p.name.toUpper();
        if (i < args.size() && args[i].object) {
            frame.objectLocals.insert(key, args[i].object);
            frame.locals.insert(key, Variant());
        } else {
            frame.locals.insert(key, i < args.size() ? args[i].value : p.defaultValue);
        }
    }
    // A function's RESULT starts as a default-constructed Variant, which is what it returns if the
    // body never assigns it.
    if (routine.isFunction) frame.locals.insert(QStringLiteral("RESULT"), Variant());

    struct Guard {
        Runtime& rt;
        // The guard pops the frame and lowers depth even when the body or an initialiser throws,
        // so an except handler further out sees the same frame stack it started with.
        ~Guard() {
            rt.frames.pop_back();
            --rt.depth;
        }
    };
    ++depth;
    frames.push_back(std::move(frame));
    ScriptValue result;
    std::vector<std::pair<QString, ScriptValue>> copyOut;
    {
        Guard guard{*this};
        // Locals are initialised inside the new frame in declaration order, so an initialiser can
        // read the parameters and the locals declared before it.
        for (const auto& v : routine.locals)
            frames.back().locals.insert(v.upper, v.init ? toVariant(*v.init, v.init->eval(*this))
                                                        : initialValueFor(v.typeName));
        // The body's Flow is not passed on, so exit ends only this routine.
        routine.body->exec(*this);
        Frame& f = frames.back();
        if (routine.isFunction) {
            const QString key = QStringLiteral("RESULT");
            if (f.objectLocals.contains(key))
                result = ScriptValue::ofObject(f.objectLocals.value(key));
            else
                result = f.locals.value(key);
        }
        // The final values of var parameters are read while the frame still exists; the guard pops
        // it at the end of this block, so they are stored in copyOut first.
        for (size_t i = 0; argExprs && i < routine.params.size() && i < argExprs->size(); ++i) {
            if (!routine.params[i].byReference) continue;
            const QString key = routine.params[i].name.toUpper();
            ScriptValue v;
            readVariable(key, v);
            copyOut.emplace_back(key, v);
            (void)v;
        }
    }
    // var parameters: copy the final values back into the caller's variables
    for (size_t i = 0, k = 0; argExprs && i < routine.params.size() && i < argExprs->size(); ++i) {
        // Only arguments written as a plain identifier receive the copied-back value; for an
        // argument like X + 1 the value is dropped. k moves only on var parameters, matching the
        // order in which copyOut was filled, and a call without argument expressions copies
        // nothing.
        if (!routine.params[i].byReference) continue;
        const QString* name = (*argExprs)[i]->identifier();
        if (name) writeValue(name->toUpper(), copyOut[k].second);
        ++k;
    }
    return result;
}

Variant Runtime::callMethod(const Node& at, const ScriptMethod& method, ScriptObject* instance,
                            const QString& className, std::vector<Variant> args) {
    const auto& params = method.declaration.parameters;
    // Too few or too many arguments fail here; missing trailing ones are then filled with their
    // defaults, so the method always receives every declared parameter.
    if (static_cast<int>(args.size()) < method.declaration.requiredCount() ||
        args.size() > params.size())
        fail(at,
             QStringLiteral("Falsche Anzahl von Parametern für '%1'").arg(method.declaration.name));
    for (size_t i = args.size(); i < params.size(); ++i)
        args.push_back(params[i].defaultValue);
    const Variant array(std::move(args));
    // The arguments travel as one array Variant, and library errors inside the method are
    // positioned at the calling node.
    return guarded(at, [&] { return method.call(instance, className, method.upperName, array); });
}

// ---- expressions

ScriptValue NameExpr::eval(Runtime& rt) const {
    // The lookup order gives script variables priority over everything else, so a local named like
    // a built-in function hides it.
    ScriptValue out;
    if (rt.readVariable(upper, out)) return out;
    // The innermost with-object is asked first, and for each object a child of that name wins over
    // a property.
    for (auto it = rt.withObjects.rbegin(); it != rt.withObjects.rend(); ++it) {
        if (ScriptObject* child = (*it)->child(name)) return ScriptValue::ofObject(child);
        Variant v;
        if ((*it)->getProperty(name, v)) return v;
    }
    // A bare routine name is called with no arguments and no argument expressions, so no var
    // parameters are copied back.
    if (const Routine* r = rt.findRoutine(upper)) return rt.callRoutine(*this, *r, nullptr, {});
    if (isSystemName(upper) && systemValue(rt, upper, out)) return out;
    if (const ScriptMethod* m = GlobalUnit().findMethod(upper))
        return rt.callMethod(*this, *m, nullptr, QString(), {});
    if (rt.host) {
        Variant v;
        if (rt.host->variable(name, v)) return v;
        if (ScriptObject* o = rt.host->findObject(name)) return ScriptValue::ofObject(o);
    }
    // fail never returns, so the function needs no final return.
    rt.fail(*this, QStringLiteral("Unbekannter Bezeichner '%1'").arg(name));
}

ScriptValue RefVariableExpr::eval(Runtime& rt) const {
    ScriptValue out;
    // Unlike NameExpr, system names and host variables come before script variables here.
    if (isSystemName(upper) && systemValue(rt, upper, out)) return out;
    if (rt.host) {
        Variant v;
        if (rt.host->variable(name, v)) return v;
    }
    if (rt.readVariable(upper, out)) return out;
    rt.fail(*this, QStringLiteral("Unbekannte Variable <%1>").arg(name));
}

ScriptValue FieldExpr::eval(Runtime& rt) const {
    Variant v;
    // Host errors while reading the field are reported at this node's position; a false answer
    // from the host ends in the unknown-field error.
    if (rt.host && guarded(*this, [&] { return rt.host->fieldValue(dataset, field, v); })) return v;
    rt.fail(*this, QStringLiteral("Unbekanntes Datenfeld %1.\"%2\"").arg(dataset, field));
}

namespace {
ScriptObject* objectOf(Runtime& rt, const Expr& e, const Node& at, const QString& member) {
    // The expression is evaluated once and must yield an object; member names the construct in the
    // error message.
    const ScriptValue v = e.eval(rt);
    if (!v.object) rt.fail(at, QStringLiteral("'%1' verlangt ein Objekt").arg(member));
    return v.object;
}
} // namespace

ScriptValue MemberExpr::eval(Runtime& rt) const {
    ScriptObject* o = objectOf(rt, *object, *this, name);
    // A child object comes first, then a property, then a class method from the global unit for
    // the object's class, and lastly the object's own methods called without arguments.
    return guarded(*this, [&]() -> ScriptValue {
        if (ScriptObject* child = o->child(name)) return ScriptValue::ofObject(child);
        Variant v;
        if (o->getProperty(name, v)) return v;
        const QString cls = o->scriptClassName();
        if (const ScriptMethod* m = GlobalUnit().findClassMethod(cls, upper))
            return rt.callMethod(*this, *m, o, cls, {});
        ScriptValue result;
        if (o->callMethod(upper, {}, result)) return result;
        rt.fail(*this, QStringLiteral("Unbekannte Eigenschaft '%1' von %2").arg(name, cls));
    });
}

ScriptValue MethodCallExpr::eval(Runtime& rt) const {
    ScriptObject* o = objectOf(rt, *object, *this, name);
    std::vector<ScriptValue> values;
    values.reserve(args.size());
    // The arguments are evaluated once, left to right, before dispatch. A global-unit class method
    // needs plain values, so object arguments fail there; otherwise the object's own callMethod
    // receives them as ScriptValues, objects included.
    for (const auto& a : args)
        values.push_back(a->eval(rt));
    const QString cls = o->scriptClassName();
    if (const ScriptMethod* m = GlobalUnit().findClassMethod(cls, upper)) {
        std::vector<Variant> vs;
        for (size_t i = 0; i < values.size(); ++i)
            vs.push_back(rt.toVariant(*args[i], values[i]));
        return rt.callMethod(*this, *m, o, cls, std::move(vs));
    }
    return guarded(*this, [&]() -> ScriptValue {
        ScriptValue result;
        if (o->callMethod(upper, values, result)) return result;
        rt.fail(*this, QStringLiteral("Unbekannte Methode '%1' von %2").arg(name, cls));
    });
}

ScriptValue CallExpr::eval(Runtime& rt) const {
    // Script routines are tried first, so a script may define its own IIF, Inc or Dec.
    if (const Routine* r = rt.findRoutine(upper)) {
        std::vector<ScriptValue> values;
        values.reserve(args.size());
        for (const auto& a : args)
            values.push_back(a->eval(rt));
        return rt.callRoutine(*this, *r, &args, values);
    }
    if (upper == u"IIF") { // only the chosen branch is evaluated: IIF(x <> 0, a / x, 0)
        if (args.size() != 3) rt.fail(*this, QStringLiteral("IIF verlangt drei Parameter"));
        const Variant c = rt.toVariant(*args[0], args[0]->eval(rt));
        // A Null or unassigned condition counts as false.
        const bool cond = guarded(*args[0], [&] { return !c.isNullOrUnassigned() && c.toBool(); });
        return args[cond ? 1 : 2]->eval(rt);
    }
    // Inc and Dec take one or two arguments and reuse arithmetic, so Inc(X, 2) adds 2 and a text
    // variable holding 'a' becomes 'a1' after Inc.
    if ((upper == u"INC" || upper == u"DEC") && !args.empty() && args.size() <= 2) {
        const QString* target = args[0]->identifier();
        if (!target) rt.fail(*this, QStringLiteral("%1 verlangt eine Variable").arg(name));
        const Variant current = rt.toVariant(*args[0], args[0]->eval(rt));
        const Variant step =
            args.size() == 2 ? rt.toVariant(*args[1], args[1]->eval(rt)) : Variant(1);
        const Variant next = guarded(*this, [&] {
            return arithmetic(upper == u"INC" ? BinOp::Add : BinOp::Sub, current, step);
        });
        // Only existing script variables can be changed; a host variable with that name fails with
        // the unknown-variable error.
        if (!rt.writeVariable(target->toUpper(), next))
            rt.fail(*this, QStringLiteral("Unbekannte Variable '%1'").arg(*target));
        return {};
    }
    ScriptGlobalUnit& unit = GlobalUnit();
    // The global-unit lookup is stored on the node and repeated only when the unit's generation
    // differs from the one cached, so repeated calls skip the search.
    if (cachedGeneration != unit.generation()) {
        cachedMethod = unit.findMethod(upper);
        cachedGeneration = unit.generation();
    }
    if (cachedMethod) {
        const ScriptMethod* m = cachedMethod;
        std::vector<Variant> values;
        values.reserve(args.size());
        for (const auto& a : args)
            values.push_back(rt.toVariant(*a, a->eval(rt)));
        return rt.callMethod(*this, *m, nullptr, QString(), std::move(values));
    }
    // Aggregates hand each argument to the host as an expression with its source text. The band
    // name is the first plain identifier among the arguments after the first, or from the first
    // onward for COUNT: in SUM(<x>, MasterData1) it is 'MasterData1'.
    if (!argTexts.empty() || upper == u"COUNT" || upper == u"SUM") {
        ScriptAggregate call;
        call.function = upper;
        for (size_t i = 0; i < args.size(); ++i) {
            call.arguments.push_back(ScriptExpressionAccess::make(args[i], argTexts.at(i)));
            if (i > 0 || upper == u"COUNT")
                if (const QString* band = args[i]->identifier(); band && call.bandName.isEmpty())
                    call.bandName = *band;
        }
        Variant v;
        if (rt.host && guarded(*this, [&] { return rt.host->aggregate(call, v); })) return v;
        rt.fail(*this,
                QStringLiteral("Die Aggregatfunktion %1 ist hier nicht verfügbar").arg(name));
    }
    // As a last resort the host gets the raw argument values, objects included.
    std::vector<ScriptValue> values;
    values.reserve(args.size());
    for (const auto& a : args)
        values.push_back(a->eval(rt));
    if (rt.host) {
        ScriptValue result;
        if (guarded(*this, [&] { return rt.host->callFunction(upper, values, result); }))
            return result;
    }
    // TfrxMemoView(Sender): a type cast hands the object on
    if (values.size() == 1 && values[0].object) return values[0];
    rt.fail(*this, QStringLiteral("Unbekannte Funktion '%1'").arg(name));
}

ScriptValue IndexExpr::eval(Runtime& rt) const {
    // For an object base exactly one index is allowed and the object's indexed property answers.
    // For other values each index is applied in turn: arrays count from 0 and texts from 1, a text
    // index yielding a one-character text, so with S = 'abc' S[2] is 'b' and with A = [10, 20]
    // A[1] is 20.
    const ScriptValue evaluated = this->base->eval(rt);
    if (ScriptObject* o = evaluated.object) {
        if (indexes.size() != 1)
            rt.fail(*this,
                    QStringLiteral("%1 erwartet genau einen Index").arg(o->scriptClassName()));
        const Variant i = rt.toVariant(*indexes[0], indexes[0]->eval(rt));
        Variant value;
        if (guarded(*this, [&] { return o->getIndexed(i, value); })) return value;
        rt.fail(*this,
                QStringLiteral("%1 hat keine Eigenschaft mit Index").arg(o->scriptClassName()));
    }
    Variant result = rt.toVariant(*this->base, evaluated);
    for (const auto& ix : indexes) {
        const Variant i = rt.toVariant(*ix, ix->eval(rt));
        result = guarded(*this, [&]() -> Variant {
            const qint64 n = ordinal(i);
            if (result.isArray()) {
                if (n < 0 || n >= result.count())
                    throw Exception(QStringLiteral("Index %1 außerhalb des Bereichs").arg(n));
                return result[static_cast<int>(n)];
            }
            const QString s = result.toString();
            if (n < 1 || n > s.size())
                throw Exception(QStringLiteral("Index %1 außerhalb des Bereichs").arg(n));
            return Variant(QString(s[static_cast<int>(n - 1)]));
        });
    }
    return result;
}

ScriptValue BracketExpr::eval(Runtime& rt) const {
    // A single bracketed item is just that value, so [X] acts as grouping; two or more items form
    // an array.
    if (items.size() == 1) return items[0]->eval(rt);
    std::vector<Variant> values;
    for (const auto& e : items)
        values.push_back(rt.toVariant(*e, e->eval(rt)));
    return Variant(std::move(values));
}

ScriptValue UnaryExpr::eval(Runtime& rt) const {
    const Variant v = rt.toVariant(*operand, operand->eval(rt));
    return guarded(*this, [&]() -> Variant {
        // Null stays Null under not, minus and plus.
        if (v.isNull()) return Variant::Null();
        switch (op) {
        case UnOp::Not:
            // not is logical on Booleans and texts and bitwise on numbers: not 0 gives -1.
            if (v.type() == VarType::Boolean || v.isString()) return Variant(!v.toBool());
            return intResult(~ordinal(v));
        case UnOp::Neg:
            // Integers are negated exactly except the smallest qint64; Booleans and other values
            // are negated as doubles.
            if (isOrdinalKind(v) && v.type() != VarType::Boolean &&
                v.toInt64() != std::numeric_limits<qint64>::min())
                return intResult(-v.toInt64());
            return Variant(-v.toDouble());
        case UnOp::Plus:
            // Unary plus turns a text into a number.
            if (v.isString()) return Variant(v.toDouble());
            return v;
        }
        return v;
    });
}

ScriptValue BinaryExpr::eval(Runtime& rt) const {
    const Variant a = rt.toVariant(*left, left->eval(rt));
    // and / or on truth values stop as soon as the result is known
    if ((op == BinOp::And || op == BinOp::Or) && a.type() == VarType::Boolean) {
        // The shortcut applies only to a Boolean left side; with integers both sides are evaluated
        // for the bitwise result.
        const bool x = a.toBool();
        if (op == BinOp::And && !x) return Variant(false);
        if (op == BinOp::Or && x) return Variant(true);
    }
    const Variant b = rt.toVariant(*right, right->eval(rt));
    return guarded(*this, [&]() -> Variant {
        switch (op) {
        case BinOp::Add:
        case BinOp::Sub:
        case BinOp::Mul:
        case BinOp::Div:
            return arithmetic(op, a, b);
        case BinOp::IntDiv:
        case BinOp::Mod: {
            if (a.isNull() || b.isNull()) return Variant::Null();
            // div and mod need whole operands. A divisor of -1 is handled apart because the
            // smallest qint64 divided by -1 overflows, so that case returns a double. Otherwise
            // C++ semantics apply: -7 div 2 gives -3 and -7 mod 2 gives -1.
            const qint64 x = ordinal(a), y = ordinal(b);
            if (y == 0) throw Exception(QStringLiteral("Division durch Null"));
            if (y == -1)
                return op == BinOp::Mod ? intResult(0)
                                        : (x == std::numeric_limits<qint64>::min()
                                               ? Variant(-static_cast<double>(x))
                                               : intResult(-x));
            return intResult(op == BinOp::IntDiv ? x / y : x % y);
        }
        case BinOp::And:
        case BinOp::Or:
        case BinOp::Xor:
        case BinOp::Shl:
        case BinOp::Shr:
            if (a.isNull() || b.isNull()) return Variant::Null();
            return logic(op, a, b);
        case BinOp::In: {
            // in against a non-array is plain equality; against an array it is true when any
            // element compares equal.
            if (!b.isArray()) return Variant(compareValues(a, b) == 0);
            for (const Variant& item : b.items())
                if (compareValues(a, item) == 0) return Variant(true);
            return Variant(false);
        }
        default:
            break;
        }
        // compareValues gives 2 when Null is involved, which makes every ordering operator and '='
        // false while '<>' is true.
        const int c = compareValues(a, b);
        switch (op) {
        case BinOp::Eq:
            return Variant(c == 0);
        case BinOp::NotEq:
            return Variant(c != 0);
        case BinOp::Less:
            return Variant(c == -1);
        case BinOp::Greater:
            return Variant(c == 1);
        case BinOp::LessEq:
            return Variant(c == -1 || c == 0);
        case BinOp::GreaterEq:
            return Variant(c == 1 || c == 0);
        default:
            return {};
        }
    });
}

// ---- statements

namespace {
bool truth(Runtime& rt, const Expr& e) {
    // Object conditions fail in toVariant; a library error converting the value is reported at the
    // condition.
    const Variant v = rt.toVariant(e, e.eval(rt));
    return guarded(e, [&] { return v.toBool(); });
}

Flow runList(Runtime& rt, const std::vector<StmtPtr>& list) {
    // The first non-Normal flow stops the list and is handed up, so break, continue and exit leave
    // nested compound statements.
    for (const auto& s : list) {
        const Flow f = s->exec(rt);
        if (f != Flow::Normal) return f;
    }
    return Flow::Normal;
}
} // namespace

Flow CompoundStmt::exec(Runtime& rt) const {
    return runList(rt, items);
}

Flow AssignStmt::exec(Runtime& rt) const {
    // The value is evaluated before the target is resolved, and assignment never creates a
    // variable.
    const ScriptValue v = value->eval(rt);
    if (auto n = dynamic_cast<const NameExpr*>(target.get())) {
        // A script variable is tried first, then properties of the with-objects, innermost first.
        if (rt.writeValue(n->upper, v)) return Flow::Normal;
        for (auto it = rt.withObjects.rbegin(); it != rt.withObjects.rend(); ++it)
            if (guarded(*this,
                        [&] { return (*it)->setProperty(n->name, rt.toVariant(*value, v)); }))
                return Flow::Normal;
        rt.fail(*this, QStringLiteral("Unbekannte Variable '%1'").arg(n->name));
    }
    if (auto m = dynamic_cast<const MemberExpr*>(target.get())) {
        // For a member target the object is evaluated after the value; a false answer from
        // setProperty means the property cannot be set.
        ScriptObject* o = objectOf(rt, *m->object, *m, m->name);
        const Variant value = rt.toVariant(*this->value, v);
        if (guarded(*this, [&] { return o->setProperty(m->name, value); })) return Flow::Normal;
        rt.fail(*m, QStringLiteral("Die Eigenschaft '%1' von %2 kann nicht gesetzt werden")
                        .arg(m->name, o->scriptClassName()));
    }
    auto ix = dynamic_cast<const IndexExpr*>(target.get());
    if (!ix || ix->indexes.size() != 1)
        rt.fail(*this, QStringLiteral("Dieser Ausdruck kann keinen Wert erhalten"));
    const QString* name = ix->base->identifier();
    const QString upper = name ? name->toUpper() : QString();
    ScriptValue current;
    // When the base is not a script variable, the index goes to an object's indexed property: an
    // unnamed base is evaluated, and a name is looked up among the host's objects.
    if (!name || !rt.readVariable(upper, current)) {
        // an object's default indexed property: Report.Variables['Name'] := value
        ScriptObject* object = nullptr;
        if (!name)
            object = ix->base->eval(rt).object;
        else if (rt.host)
            object = rt.host->findObject(*name);
        if (!object) {
            if (name) rt.fail(*ix, QStringLiteral("Unbekannte Variable '%1'").arg(*name));
            // fail never returns, so this second error is reached only when the base has no name.
            rt.fail(*this, QStringLiteral("Dieser Ausdruck kann keinen Wert erhalten"));
        }
        const Variant index = rt.toVariant(*ix->indexes[0], ix->indexes[0]->eval(rt));
        const Variant value = rt.toVariant(*this->value, v);
        if (guarded(*this, [&] { return object->setIndexed(index, value); })) return Flow::Normal;
        rt.fail(
            *ix,
            QStringLiteral("%1 hat keine Eigenschaft mit Index").arg(object->scriptClassName()));
    }
    const Variant index = rt.toVariant(*ix->indexes[0], ix->indexes[0]->eval(rt));
    const Variant updated = guarded(*this, [&]() -> Variant {
        const qint64 n = ordinal(index);
        // The current value is copied, changed and written back whole. Arrays count from 0 and
        // replace one element; texts count from 1 and replace one character with the first
        // character of the value, so S = 'abc' with S[2] := 'xyz' gives 'axc', and an empty value
        // removes that character.
        Variant base = current.value;
        if (base.isArray()) {
            if (n < 0 || n >= base.count())
                throw Exception(QStringLiteral("Index %1 außerhalb des Bereichs").arg(n));
            base.items()[static_cast<size_t>(n)] = rt.toVariant(*value, v);
            return base;
        }
        QString s = base.toString();
        if (n < 1 || n > s.size())
            throw Exception(QStringLiteral("Index %1 außerhalb des Bereichs").arg(n));
        const QString c = rt.toVariant(*value, v).toString();
        s.replace(static_cast<int>(n - 1), 1, c.left(1));
        return Variant(s);
    });
    // The name was found by readVariable above, so the whole updated value goes back under it.
    rt.writeVariable(upper, updated);
    return Flow::Normal;
}

Flow CallStmt::exec(Runtime& rt) const {
    // The call's result is discarded.
    call->eval(rt);
    return Flow::Normal;
}

Flow IfStmt::exec(Runtime& rt) const {
    // The chosen branch's Flow passes through, so a break inside if leaves the enclosing loop.
    if (truth(rt, *condition)) return thenPart->exec(rt);
    return elsePart ? elsePart->exec(rt) : Flow::Normal;
}

Flow WhileStmt::exec(Runtime& rt) const {
    // The condition is tested before each round and every round counts toward the step limit;
    // continue just returns to the test.
    while (truth(rt, *condition)) {
        rt.step(*this);
        const Flow f = body->exec(rt);
        if (f == Flow::Break) break;
        if (f == Flow::Exit) return f;
    }
    return Flow::Normal;
}

Flow RepeatStmt::exec(Runtime& rt) const {
    // The body runs at least once, and the loop ends when the condition becomes true.
    for (;;) {
        rt.step(*this);
        const Flow f = runList(rt, body);
        if (f == Flow::Break) break;
        if (f == Flow::Exit) return f;
        if (truth(rt, *condition)) break;
    }
    return Flow::Normal;
}

Flow ForStmt::exec(Runtime& rt) const {
    // Both bounds are evaluated once before the loop, so changing them in the body does not change
    // the number of rounds. The loop variable must already exist.
    const Variant a = rt.toVariant(*from, from->eval(rt));
    const Variant b = rt.toVariant(*to, to->eval(rt));
    const qint64 first = guarded(*from, [&] { return ordinal(a); });
    const qint64 last = guarded(*to, [&] { return ordinal(b); });
    ScriptValue probe;
    if (!rt.readVariable(upper, probe))
        rt.fail(*this, QStringLiteral("Unbekannte Variable '%1'").arg(variable));
    for (qint64 i = first; downto ? i >= last : i <= last; downto ? --i : ++i) {
        rt.step(*this);
        rt.writeVariable(upper, intResult(i));
        const Flow f = body->exec(rt);
        if (f == Flow::Break) break;
        if (f == Flow::Exit) return f;
    }
    return Flow::Normal;
}

Flow CaseStmt::exec(Runtime& rt) const {
    // Labels are evaluated on every execution in order, and the first match wins. Ranges include
    // both ends; because compareValues gives 2 for Null, a Null selector never matches a label.
    const Variant sel = rt.toVariant(*selector, selector->eval(rt));
    for (const auto& branch : branches) {
        for (const auto& label : branch.labels) {
            const Variant low = rt.toVariant(*label.low, label.low->eval(rt));
            bool match;
            if (label.high) {
                const Variant high = rt.toVariant(*label.high, label.high->eval(rt));
                const int c1 = compareValues(sel, low), c2 = compareValues(sel, high);
                match = (c1 == 0 || c1 == 1) && (c2 == 0 || c2 == -1);
            } else {
                match = compareValues(sel, low) == 0;
            }
            if (match) return branch.body->exec(rt);
        }
    }
    return hasElse ? runList(rt, elsePart) : Flow::Normal;
}

Flow WithStmt::exec(Runtime& rt) const {
    // The guard cuts withObjects back to its old size on normal exit and on exceptions; objects
    // listed later in the with clause are searched first.
    const size_t before = rt.withObjects.size();
    struct Guard {
        Runtime& rt;
        size_t size;
        ~Guard() { rt.withObjects.resize(size); }
    } guard{rt, before};
    for (const auto& e : objects)
        rt.withObjects.push_back(objectOf(rt, *e, *e, QStringLiteral("with")));
    return body->exec(rt);
}

Flow TryStmt::exec(Runtime& rt) const {
    // For try..finally the finally part runs and the exception is rethrown; on normal completion a
    // non-Normal flow from the finally part, such as exit, takes precedence over the body's.
    if (isFinally) {
        Flow f;
        try {
            f = runList(rt, body);
        } catch (...) {
            runList(rt, finallyPart);
            throw;
        }
        const Flow g = runList(rt, finallyPart);
        return g != Flow::Normal ? g : f;
    }
    // For try..except the with stack and depth are recorded so they can be reset after an error,
    // while aborts pass unhandled.
    const size_t frames = rt.frames.size();
    const size_t withs = rt.withObjects.size();
    const int depth = rt.depth;
    try {
        return runList(rt, body);
    } catch (const EAbort&) {
        throw;
    } catch (const Exception& e) {
        // the error may have left deeper calls: their frames are gone already (guards)
        (void)frames;
        rt.withObjects.resize(withs);
        rt.depth = depth;
        // The outer message is saved and restored so nested handlers do not disturb it and a bare
        // raise inside this handler sees this error's message.
        const QString saved = rt.lastError;
        rt.lastError = e.message();
        const Flow f = runList(rt, handler);
        rt.lastError = saved;
        return f;
    }
}

Flow RaiseStmt::exec(Runtime& rt) const {
    // A bare raise raises the error being handled again; outside a handler it is itself an error.
    if (!message) {
        if (rt.lastError.isEmpty()) rt.fail(*this, QStringLiteral("raise ohne Fehler"));
        rt.fail(*this, rt.lastError);
    }
    const Expr* e = message.get();
    // For raise Exception.Create('...') only the first argument is evaluated as the message; any
    // other expression becomes the message through its text value.
    if (auto create = dynamic_cast<const MethodCallExpr*>(e);
        create && create->upper == u"CREATE" && !create->args.empty())
        e = create->args[0].get(); // raise Exception.Create('...')
    const Variant text = rt.toVariant(*e, e->eval(rt));
    // The error is positioned at the raise statement.
    rt.fail(*this, guarded(*this, [&] { return text.toString(); }));
}

} // namespace quandor::script
