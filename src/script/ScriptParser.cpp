/*
 * Turns script text into a tree of ScriptElement nodes by recursive descent. Parse() sets the
 * range to read, ParseElement() tells declarations, keywords and blocks from expressions, and
 * ScanTerm() reads one term, after which Operator() or Finish() hangs it into the operation still
 * waiting for its right side. The methods share cursor and terminator: the latter holds the
 * character that ended the last element, and whoever handles it must clear it or leave it for the
 * enclosing block. The value kEnded marks the end of the text and stops further parsing. Names in
 * the tree are spans into the text.
 */
#include "script/ScriptParser.h"

#include <cstring>

#include "core/Console.h"

// Row numbers are the operator codes used by both the parser and the compiler. The first match
// wins, so a longer operator must stand before its own beginning: "<=" before "<", "+=" before
// "+", "&&" and "&=" before "&". A lower precedence number binds tighter. A null text ends the
// table.
const ScriptOperatorRow ScriptOperatorTable[25] = {
    {"<<", 30}, {"&&", 25}, {"||", 25}, {"!=", 20}, {"==", 20}, {">=", 20}, {"<=", 20}, {">", 20}, {"<", 20},
    {"=", 10},  {"+=", 10}, {"-=", 10}, {"*=", 10}, {"/=", 10}, {"&=", 10}, {"|=", 10}, {"+", 6},  {"-", 6},
    {"*", 3},   {"/", 3},   {"&", 2},   {"|", 2},   {"[", 0},   {".", 0},   {nullptr, 0},
};

const ScriptTypeName ScriptTypeNames[26] = {
    {"Integer", 3},     {"Int", 3},         {"Real", 5},     {"Float", 5},       {"String", 11},
    {"Object", 4},      {"Node", 4},        {"Position", 7}, {"Property", 1},    {"Velocity", 8},
    {"Vector", 8},      {"Orientation", 9}, {"Rotation", 10}, {"Angle", 6},       {"Enum", 2},
    {"String[]", 20},   {"Int[]", 12},      {"Integer[]", 12}, {"Real[]", 14},   {"Float[]", 14},
    {"Object[]", 13},   {"Node[]", 13},     {"Position[]", 16}, {"Velocity[]", 17}, {"Vector[]", 17},
    {nullptr, 0},
};

namespace {

const char kWhitespace[] = " \t\n\r";
const char kMessageName[] = "Msg";

bool IsSpace(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

// An array of the type, when there is one: a name ending in '['.
int32_t ArrayOf(int32_t type) {
    // Integer 3 gives 12 and String 11 gives 20, the last code. An array type has no array of its
    // own: 12 would give 21, so it is returned unchanged.
    return type + 9 <= 20 ? type + 9 : type;
}

}  // namespace

ScriptParser& ScriptParser::Shared() {
    // The instance keeps its position in members, so one parse must finish before the next starts
    // on it; Parse() resets what the last one left.
    static ScriptParser parser;
    return parser;
}

// Moves at behind the type word and the one space after it, but only on a match. The space is
// required, so Int does not match the start of Integer, and a type word at the very end of the
// text is no match.
const ScriptTypeName* ScriptParser::MatchScriptType(const char*& at, const char* end) {
    for (const ScriptTypeName* row = ScriptTypeNames; row->name; ++row) {
        const char* p = at;
        const char* name = row->name;
        while (*name && p < end && String::SameNoCase(*p, *name)) {
            ++p;
            ++name;
        }
        if (!*name && p < end && IsSpace(*p)) {
            at = p + 1;
            return row;
        }
    }
    return nullptr;
}

ScriptElement* ScriptParser::Parse(const char* text, int32_t length, int32_t mode) {
    start = cursor = text;
    end = text + (text && length > 0 ? length : 0);
    terminator = 0;
    lastProperty = nullptr;
    nesting = 0;
    tooDeep = false;
    ScriptElement* result = nullptr;
    if (mode & kWholeScript) {
        ParsedScript* script = new ParsedScript();
        if (Peek() == '{' && cursor < end) {
            Skip(1);
        }
        ParseStatements(script, kStatement);
        result = script;
    } else {
        result = ParseElement(mode, nullptr);
    }
    // The tree is incomplete once the depth limit was hit, so it is deleted whole; lastProperty
    // may point into it and has to go too.
    if (tooDeep) {
        delete result;
        lastProperty = nullptr;
        return nullptr;
    }
    return result;
}

bool ScriptParser::Keyword(const char* word, const char* followers) const {
    const int32_t n = static_cast<int32_t>(std::strlen(word));
    for (int32_t i = 0; i < n; ++i) {
        if (Peek(i) != word[i]) {
            return false;
        }
    }
    // The test for zero is needed because strchr() also finds the terminating null of followers,
    // which would accept a keyword with nothing after it. That case belongs to LastKeyword().
    const char next = Peek(n);
    return next && std::strchr(followers, next);
}

bool ScriptParser::LastKeyword(const char* word, const char* followers) const {
    // A keyword that ends the text is followed by nothing at all.
    const int32_t n = static_cast<int32_t>(std::strlen(word));
    return Keyword(word, followers) || (end - cursor == n && std::strncmp(cursor, word, n) == 0);
}

void ScriptParser::Skip(int32_t n) {
    // Stops at end, which lets callers skip a closing mark without checking that it is there.
    cursor = end - cursor > n ? cursor + n : end;
}

bool ScriptParser::SkipComment() {
    if (Peek() != '#') {
        return false;
    }
    // A single "#" runs to the end of its line and takes the newline with it; "##" runs to the
    // next "##", over several lines if need be, or to the end of the text.
    if (Peek(1) == '#') {
        Skip(2);
        while (cursor < end && !(Peek() == '#' && Peek(1) == '#')) {
            ++cursor;
        }
        Skip(2);
    } else {
        while (cursor < end && *cursor != '\n') {
            ++cursor;
        }
        Skip(1);
    }
    return true;
}

void ScriptParser::SkipSpace() {
    for (;;) {
        while (cursor < end && IsSpace(*cursor)) {
            ++cursor;
        }
        if (!SkipComment()) {
            return;
        }
    }
}

void ScriptParser::SkipSpaceInLine(int32_t lineMode) {
    if (!lineMode) {
        SkipSpace();
        return;
    }
    while (cursor < end && (*cursor == ' ' || *cursor == '\t' || *cursor == '\r')) {
        ++cursor;
    }
    // The comment may have swallowed the newline, so the end of the line is recorded here for
    // callers that would otherwise look for it in the text.
    if (SkipComment()) {
        terminator = '\n';
    }
}

int32_t ScriptParser::MatchOperator() const {
    for (int32_t row = 0; ScriptOperatorTable[row].text; ++row) {
        const char* text = ScriptOperatorTable[row].text;
        int32_t i = 0;
        while (text[i] && Peek(i) == text[i]) {
            ++i;
        }
        if (!text[i]) {
            return row;
        }
    }
    return -1;
}

bool ScriptParser::NoWaitMark() const {
    // Must be asked with the cursor on "&". In Walk(5) & at the end of a line it is a mark, while
    // in a & b the b makes it an operator, and so does the second character of "&&".
    int32_t i = 1;
    while (Peek(i) == ' ' || Peek(i) == '\t' || Peek(i) == '\r') {
        ++i;
    }
    const char c = Peek(i);
    return c == 0 || c == ';' || c == '\n' || c == ')' || c == '}';
}

bool ScriptParser::IsTerminator(char c, int32_t) const {
    return c == ',' || c == ';' || c == ')' || c == ']' || c == '}' || c == '\n' || (c == '&' && NoWaitMark());
}

void ScriptParser::LogContext() const {
    Console& log = Log();
    log << " >>> ";
    if (cursor < end && *cursor) {
        log << *cursor;
    }
    log << " <<< ";
    for (const char* p = cursor + 1; p < end && p < cursor + 20 && *p; ++p) {
        log << *p;
    }
    log << EndLine;
}

ScriptElement* ScriptParser::ParseElement(int32_t flags, ScriptOperation* pending) {
    if (terminator == kEnded) {
        return pending;
    }
    // Every operator of a chain recurses through Operator() as well, so a + b + c takes three
    // levels and a long flat expression can reach the limit. Moving cursor to the end and setting
    // kEnded unwinds the callers without further parsing, and Parse() then drops the tree.
    if (nesting >= kMaxNesting) {
        if (!tooDeep) {
            Log() << "**ERR** " << "ScriptParser:: Nesting too deep at ";
            LogContext();
        }
        tooDeep = true;
        terminator = kEnded;
        cursor = end;
        return pending;
    }
    ++nesting;
    terminator = 0;
    ScriptElement* result = nullptr;
    if (flags & kLineMode) {
        SkipSpaceInLine(1);
    } else {
        SkipSpace();
    }
    const char* at = cursor;
    const ScriptTypeName* type = pending ? nullptr : MatchScriptType(at, end);
    if ((flags & kLineMode) && terminator == '\n') {
        // A comment ended the line.
        result = Finish(nullptr, false, pending);
    } else if (type) {
        cursor = at;
        result = ParseDeclaration(*type);
    } else if (Keyword("on", kWhitespace)) {
        result = Finish(ParseEventBlock(), false, pending);
    } else if (Keyword("if", " \t\n\r(")) {
        result = Finish(ParseIf(), false, pending);
    } else if (Keyword("do", " \t\n\r{")) {
        result = Finish(ParseDo(), false, pending);
    } else if (Keyword("while", " \t\n\r(")) {
        result = Finish(ParseWhile(), false, pending);
    } else if (LastKeyword("return", " \t\n\r;")) {
        Skip(6);
        result = Finish(new ScriptReturn(), false, pending);
    } else if (LastKeyword("events", kWhitespace)) {
        result = Finish(ParseEventFilter(), false, pending);
    } else {
        // The "!" covers just the next term: !a == b is read as (!a) == b.
        const bool negated = Peek() == '!' && cursor < end;
        if (negated) {
            Skip(1);
        }
        int32_t row = -1;
        ScriptElement* element = nullptr;
        if (Peek() == '{' && cursor < end) {
            element = ParseBlock(pending ? flags & ~kStatement : flags);
            SkipSpace();
            element = AfterComplete(flags, element, row);
        } else {
            element = ScanTerm(flags, pending, row);
        }
        result = row >= 0 ? Operator(flags, element, negated, row, pending) : Finish(element, negated, pending);
    }
    --nesting;
    return result;
}

// Reads one term and the operator after it, if there is one, whose table number goes into row. The
// pending operation is passed by reference because a call can absorb a waiting "." or "<<", delete
// it and leave null.
ScriptElement* ScriptParser::ScanTerm(int32_t flags, ScriptOperation*& pending, int32_t& row) {
    const char* termStart = cursor;
    const char* termEnd = nullptr;
    const char first = Peek();
    const bool numeric = IsDigit(first) || first == '-';
    if ((first == '"' || first == '\'') && cursor < end) {
        // The quoted text is passed in one go, so operators, brackets and newlines inside it end
        // nothing.
        ++cursor;
        while (cursor < end && *cursor != first) {
            ++cursor;
        }
        Skip(1);
    } else if (first == '-' && cursor < end) {
        ++cursor;
    }
    const bool newlineEnds = (flags & (kStatement | kLineMode)) != 0;
    for (;;) {
        if (cursor >= end) {
            terminator = kEnded;
            if (!termEnd) {
                termEnd = cursor;
            }
            break;
        }
        const char c = *cursor;
        // termEnd is null while the word is still running. Once white space has closed it, only a
        // terminator or an operator is taken; another character starts the next element and is
        // left unread. So with Wait 5 the term is Wait.
        if (!termEnd) {
            if (c == '(') {
                if (cursor == termStart) {
                    return AfterComplete(flags, ParseParenthesised(), row);
                }
                const TextSpan name{termStart, cursor};
                ++cursor;
                ScriptElement* call = name.Length() >= 8 && std::strncmp(termStart, "Question", 8) == 0
                                          ? ParseDialog(name)
                                          : ParseCall(name, pending, 0);
                return AfterComplete(flags, call, row);
            }
            if (c == '[') {
                ScriptOperation* index = new ScriptOperation(ScriptOperator::kIndex, new ScriptLabel({termStart, cursor}));
                index->right = ParseParenthesised();
                return AfterComplete(flags, index, row);
            }
            if (c == ':') {
                ScriptLabel* label = new ScriptLabel({termStart, cursor});
                ++cursor;
                return AfterComplete(flags, label, row);
            }
            if (c == ' ' || c == '\t' || c == '\r' || (c == '\n' && !newlineEnds)) {
                termEnd = cursor;
                SkipSpaceInLine((flags & kLineMode) ? 1 : (flags & kStatement));
                continue;
            }
        }
        if (IsTerminator(c, flags)) {
            terminator = static_cast<uint8_t>(c);
            if (!termEnd) {
                termEnd = cursor;
            }
            ++cursor;
            break;
        }
        // Comes before the operator test so that 3.5 stays one number, since "." is also an
        // operator.
        if (numeric && !termEnd && (IsDigit(c) || c == '.')) {
            ++cursor;
            continue;
        }
        const int32_t found = MatchOperator();
        if (found >= 0) {
            if (!termEnd) {
                termEnd = cursor;
            }
            row = found;
            Skip(static_cast<int32_t>(std::strlen(ScriptOperatorTable[found].text)));
            return new ScriptSymbol({termStart, termEnd});
        }
        if (termEnd) {
            break;
        }
        ++cursor;
    }
    const TextSpan term{termStart, termEnd};
    // Empty terms come from blank lines and stray separators; null tells the callers to append
    // nothing.
    if (term.Length() == 0) {
        return nullptr;
    }
    // In a statement a bare word is a call whose arguments follow on the same line: Wait 5 is read
    // like Wait(5). Only the top of the waiting tree is looked at: x = Foo calls Foo, while in a +
    // b the b stays a symbol.
    const bool callable = !pending || pending->row == ScriptOperator::kMessage ||
                          pending->row == ScriptOperator::kAssign || pending->row == ScriptOperator::kDot;
    if ((flags & kStatement) && callable && first != '"' && !numeric) {
        return ParseCall(term, pending, kLineMode);
    }
    return new ScriptSymbol(term);
}

// Looks at what follows an element that ended by itself, such as a call. Outside line mode
// newlines are skipped as well, so an operator at the start of the next line continues the
// expression.
ScriptElement* ScriptParser::AfterComplete(int32_t flags, ScriptElement* element, int32_t& row) {
    if (flags & kLineMode) {
        SkipSpaceInLine(1);
        if (terminator == '\n') {
            return element;
        }
    } else {
        SkipSpace();
    }
    if (cursor >= end) {
        terminator = kEnded;
        return element;
    }
    if (IsTerminator(*cursor, flags)) {
        terminator = static_cast<uint8_t>(*cursor);
        ++cursor;
        return element;
    }
    const int32_t found = MatchOperator();
    if (found >= 0) {
        row = found;
        Skip(static_cast<int32_t>(std::strlen(ScriptOperatorTable[found].text)));
    }
    return element;
}

namespace {

// Puts the element into the empty right operand at the foot of the tree's
// right-hand chain; false when there is none.
bool Place(ScriptOperation* root, ScriptElement* element) {
    ScriptOperation* op = root;
    while (op->right) {
        if (op->right->Kind() != ElementKind::kOperation || static_cast<ScriptOperation*>(op->right)->grouped) {
            return false;
        }
        op = static_cast<ScriptOperation*>(op->right);
    }
    op->right = element;
    return true;
}

}  // namespace

ScriptElement* ScriptParser::Finish(ScriptElement* element, bool negated, ScriptOperation* pending) {
    if (negated) {
        element = new ScriptNot(element);
    }
    if (!pending) {
        return element;
    }
    if (!Place(pending, element)) {
        delete element;
    }
    return pending;
}

ScriptElement* ScriptParser::Operator(int32_t flags, ScriptElement* left, bool negated, int32_t row,
                                      ScriptOperation* pending) {
    if (negated) {
        left = new ScriptNot(left);
    }
    ScriptOperation* root = nullptr;
    if (!pending) {
        root = new ScriptOperation(row, left);
    } else {
        if (!Place(pending, left)) {
            delete left;
        }
        // Down the right-hand chain past every operator that binds less
        // tightly than this one; equal precedences group to the left.
        const int32_t precedence = ScriptOperatorTable[row].precedence;
        // With a + b waiting and "*" read, "+" has 6 > 3, so the new operation takes b as its left
        // and becomes the right side of "+". For a - b - c, 6 <= 6 stops at once and the new "-"
        // takes a - b whole. A grouped operation is not entered.
        ScriptOperation* parent = nullptr;
        ScriptElement* node = pending;
        while (node && node->Kind() == ElementKind::kOperation) {
            ScriptOperation* op = static_cast<ScriptOperation*>(node);
            if (op->grouped || ScriptOperatorTable[op->row].precedence <= precedence) {
                break;
            }
            parent = op;
            node = op->right;
        }
        ScriptOperation* inserted = new ScriptOperation(row, node);
        if (parent) {
            parent->right = inserted;
            root = pending;
        } else {
            root = inserted;
        }
    }
    return ParseElement(flags, root);
}

ScriptElement* ScriptParser::ParseParenthesised() {
    Skip(1);
    ScriptElement* element = ParseElement(0, nullptr);
    // The closing mark is used up here; left in terminator it could end the enclosing element as
    // well. Either closing mark is accepted for both kinds of bracket.
    if (terminator == ')' || terminator == ']') {
        terminator = 0;
    } else if (!tooDeep) {
        Log() << "**ERR** " << "ScriptParser:: Missing closing ) at ";
        LogContext();
    }
    if (element && element->Kind() == ElementKind::kOperation) {
        // Without this a later, tighter operator would be pushed into the group: (a + b) * c would
        // become a + b * c.
        static_cast<ScriptOperation*>(element)->grouped = true;
    }
    return element;
}

void ScriptParser::ParseStatements(ScriptCodeBlock* block, int32_t flags) {
    while (terminator != kEnded && terminator != '}') {
        if (ScriptElement* element = ParseElement(flags, nullptr)) {
            block->statements.Append(element);
        }
    }
    // The "}" belonged to this block; once cleared, it does not close the enclosing one too.
    // kEnded stays, so that the outer blocks end as well.
    if (terminator == '}') {
        terminator = 0;
    }
}

ScriptCodeBlock* ScriptParser::ParseBlock(int32_t flags) {
    Skip(1);
    ScriptCodeBlock* block = new ScriptCodeBlock();
    ParseStatements(block, flags);
    return block;
}

ScriptElement* ScriptParser::ParseCall(TextSpan name, ScriptOperation*& pending, int32_t flags) {
    ScriptFnCall* call = new ScriptFnCall(name);
    if (pending && (pending->row == ScriptOperator::kDot || pending->row == ScriptOperator::kMessage)) {
        // The call takes over the receiver. The operation's own pointer is cleared before the
        // delete so that the receiver outlives it, and pending becomes null because the call now
        // stands in its place.
        call->subject = pending->left;
        pending->left = nullptr;
        if (pending->row == ScriptOperator::kMessage) {
            // receiver << Name(args): the message Name sent through Msg.
            call->arguments.Append(new ScriptSymbol(name));
            call->text = TextSpan{kMessageName, kMessageName + 3};
        }
        delete pending;
        pending = nullptr;
    }
    ParseArguments(call, flags);
    return call;
}

void ScriptParser::ParseArguments(ScriptFnCall* call, int32_t flags) {
    if (flags & kLineMode) {
        SkipSpaceInLine(1);
    } else {
        SkipSpace();
    }
    if (Peek() == ')' && cursor < end) {
        Skip(1);
    } else {
        // A '}' ends the arguments too, so that it can end its block.
        while (terminator != '&' && terminator != '\n' && terminator != ')' && terminator != ';' &&
               terminator != '}' && terminator != kEnded) {
            if (ScriptElement* argument = ParseElement(flags, nullptr)) {
                call->arguments.Append(argument);
            }
        }
    }
    SkipSpace();
    // In line mode the mark ends the last argument, as in Walk 5 &, and arrives as the terminator;
    // after a closing ")" it is still in the text.
    if (terminator == '&') {
        call->noWait = 1;
    } else if (Peek() == '&' && cursor < end && NoWaitMark()) {
        Skip(1);
        call->noWait = 1;
    }
    // The call's own terminator is used up here, but "}" and the end of the text also concern the
    // enclosing block and are passed on.
    if (terminator != '}' && terminator != kEnded) {
        terminator = 0;
    }
}

ScriptElement* ScriptParser::ParseDialog(TextSpan name) {
    ScriptDialog* dialog = new ScriptDialog(name);
    ParseArguments(dialog, 0);
    if (Peek() != '{' || cursor >= end) {
        return dialog;
    }
    Skip(1);
    SkipSpace();
    ScriptDialogOption* current = nullptr;
    while (terminator != kEnded && terminator != '}') {
        // An option collects the statements up to the next option or the closing brace; an element
        // before the first option is logged and deleted.
        if (Keyword("option", " \t\n\r({")) {
            Skip(6);
            current = new ScriptDialogOption(ParseElement(0, nullptr));
            dialog->options.Append(current);
        } else if (current) {
            if (ScriptElement* element = ParseElement(kStatement, nullptr)) {
                current->statements.Append(element);
            }
        } else {
            ScriptElement* element = ParseElement(0, nullptr);
            Log() << "**ERR** " << "Dialog block contains element outside of option: ";
            ScriptElement::DumpOrNull(Log(), element);
            Log() << EndLine;
            delete element;
        }
    }
    if (terminator == '}') {
        terminator = 0;
    }
    return dialog;
}

ScriptElement* ScriptParser::ParseDeclaration(const ScriptTypeName& type) {
    SkipSpace();
    // A "." before the name makes it a property, as in Int .Count = 3.
    const bool property = Peek() == '.' && cursor < end;
    if (property) {
        Skip(1);
    }
    const char* nameStart = cursor;
    while (cursor < end && !IsSpace(*cursor) && !std::strchr(";=()", *cursor)) {
        ++cursor;
    }
    if (cursor >= end) {
        return nullptr;
    }
    TextSpan name{nameStart, cursor};
    int32_t code = type.type;
    if (name.Length() > 0 && name.end[-1] == '[') {
        --name.end;
        code = ArrayOf(code);
    }
    SkipSpace();
    if (Peek() == '(' && cursor < end) {
        ScriptLocalFn* function = new ScriptLocalFn(name, code);
        ParseParameters(function);
        return function;
    }
    ScriptVariable* variable = property ? new ScriptProperty(name, code) : new ScriptVariable(name, code);
    if (Peek() == '=' && cursor < end) {
        Skip(1);
        variable->initialiser = ParseElement(kStatement, nullptr);
    }
    if (property) {
        lastProperty = static_cast<ScriptProperty*>(variable);
    }
    return variable;
}

void ScriptParser::ParseParameters(ScriptLocalFn* function) {
    Skip(1);
    for (;;) {
        SkipSpace();
        if (cursor >= end) {
            break;
        }
        if (*cursor == ',') {
            Skip(1);
            continue;
        }
        if (*cursor == ')') {
            Skip(1);
            break;
        }
        const char* at = cursor;
        const ScriptTypeName* type = MatchScriptType(at, end);
        // This is also the regular way out when the last parameter has a default: ParseElement()
        // has then consumed the ")" along with the value, and the cursor is already on its way to
        // the body.
        if (!type) {
            break;
        }
        cursor = at;
        SkipSpace();
        const char* nameStart = cursor;
        while (cursor < end && !IsSpace(*cursor) && !std::strchr(",)=", *cursor)) {
            ++cursor;
        }
        TextSpan name{nameStart, cursor};
        int32_t code = type->type;
        if (name.Length() > 0 && name.end[-1] == '[') {
            --name.end;
            code = ArrayOf(code);
        }
        SkipSpace();
        ScriptVariable* parameter = new ScriptVariable(name, code);
        if (Peek() == '=' && cursor < end) {
            Skip(1);
            parameter->initialiser = ParseElement(0, nullptr);
        }
        function->variables.Append(parameter);
        ++function->parameterCount;
    }
    SkipSpace();
    if (Peek() != '{' || cursor >= end) {
        return;
    }
    Skip(1);
    if (Peek() == '{' && cursor < end) {
        Skip(1);
    }
    // A default value can leave its terminator behind, and an old "}" would end the body before
    // its first statement.
    if (terminator != kEnded) {
        terminator = 0;
    }
    ParseStatements(function, kStatement);
}

ScriptElement* ScriptParser::ParseIf() {
    Skip(2);
    ScriptIf* statement = new ScriptIf();
    statement->condition = ParseElement(0, nullptr);
    statement->thenPart = ParseElement(kStatement, nullptr);
    if (terminator != kEnded || cursor < end) {
        terminator = 0;
    }
    SkipSpace();
    if (Keyword("else", " \t\n\r({")) {
        Skip(4);
        statement->elsePart = ParseElement(kStatement, nullptr);
    }
    return statement;
}

ScriptElement* ScriptParser::ParseWhile() {
    Skip(5);
    ScriptWhile* loop = new ScriptWhile();
    loop->condition = ParseElement(0, nullptr);
    loop->body = ParseElement(kStatement, nullptr);
    return loop;
}

ScriptElement* ScriptParser::ParseDo() {
    Skip(2);
    ScriptDo* loop = new ScriptDo();
    loop->body = ParseElement(kStatement, nullptr);
    SkipSpace();
    // A missing while clause is only a warning: the loop is still returned, with no condition
    // parsed.
    if (Keyword("while", " \t\n\r({")) {
        Skip(5);
        loop->condition = ParseElement(0, nullptr);
    } else if (!tooDeep) {
        Log() << "++LOG++ " << "ScriptParser:: Warning, no while clause following do: ";
        LogContext();
    }
    return loop;
}

ScriptElement* ScriptParser::ParseEventFilter() {
    Skip(6);
    SkipSpace();
    const char* from = cursor;
    // The filter text is kept as it stands, unparsed. The character that ends it stays unread and
    // is met by the next element.
    while (cursor < end && *cursor != '\n' && *cursor != ';' && *cursor != ')') {
        ++cursor;
    }
    return new ScriptEventFilter({from, cursor});
}

ScriptElement* ScriptParser::ParseEventBlock() {
    Skip(2);
    SkipSpace();
    // Without a ':' the rest of the text is the event list, which then
    // names no event.
    const char* from = cursor;
    while (cursor < end && *cursor != ':') {
        ++cursor;
    }
    ScriptEventBlock* block = new ScriptEventBlock({from, cursor});
    Skip(1);
    for (;;) {
        SkipSpace();
        // Event blocks have no braces of their own: the next on, or the end of the text, closes
        // this one. The cursor stays in front of it so that ParseElement() can start the next
        // block there.
        if (cursor >= end || (Peek() == 'o' && Peek(1) == 'n')) {
            break;
        }
        if (ScriptElement* element = ParseElement(kStatement, nullptr)) {
            block->statements.Append(element);
        }
    }
    // A stray '}' inside the block ends nothing.
    terminator = cursor >= end ? kEnded : 0;
    return block;
}
