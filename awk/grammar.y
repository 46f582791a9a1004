/* The awk grammar and the actions that build the program tree. */
%code requires {
struct Node;
struct Cell;
}

%{
#include "awk.h"
#include "lex.h"

void yyerror(const char *text);
%}

%define api.token.prefix {TOK_}

%union {
    Node *p;
    Cell *cp;
    int i;
    char *s;
}

/* Declared in the order of the token codes, so that they number from 258. */
%token <i>  FIRSTTOKEN
%token <p>  PROGRAM PASTAT PASTAT2 XBEGIN XEND
%token <i>  NL
%token <i>  ARRAY
%token <i>  MATCH NOTMATCH MATCHOP
%token <i>  FINAL DOT ALL CCL NCCL CHAR OR STAR QUEST PLUS EMPTYRE ZERO
%token <i>  AND BOR APPEND EQ GE GT LE LT NE IN
%token <i>  ARG BLTIN BREAK CLOSE CONTINUE DELETE DO EXIT FOR FUNC
%token <i>  SUB GSUB IF INDEX LSUBSTR MATCHFCN NEXT NEXTFILE
%token <i>  ADD MINUS MULT DIVIDE MOD
%token <i>  ASSIGN ASGNOP ADDEQ SUBEQ MULTEQ DIVEQ MODEQ POWEQ
%token <i>  PRINT PRINTF SPRINTF
%token <p>  ELSE INTEST CONDEXPR
%token <i>  POSTINCR PREINCR POSTDECR PREDECR
%token <cp> VAR IVAR VARNF CALL NUMBER STRING
%token <s>  REGEXPR
%token <i>  GETLINE RETURN SPLIT SUBSTR WHILE CAT
%token <i>  NOT UMINUS UPLUS POWER
%token <i>  DECR INCR INDIRECT
%token <i>  LASTTOKEN
%token <i>  ',' '{' '(' '|' ';' '/' ')' '}' '[' ']'

%type <p>  ItemBody Expr PrintExpr GroupList PrintList ExprList PrintArgs Term RegexTest
%type <p>  PatternItem Item ItemList
%type <s>  Regex
%type <p>  SimpleStmt OptSimpleStmt Stmt StmtList
%type <p>  LValue VarName ParamList
%type <cp> FuncName StringLit
%type <p>  ForStmt IfHead WhileHead
%type <i>  DoKw ElseKw StmtEnd
%type <i>  Terms OptTerms LBrace RBrace RParen Comma Newlines OptNewlines AndOp OrOp
%type <i>  SubOp PrintKw

%right  ASGNOP
%right  '?'
%right  ':'
%left   BOR
%left   AND
%left   GETLINE
%nonassoc APPEND EQ GE GT LE LT NE MATCHOP IN '|'
%left   ARG BLTIN BREAK CALL CLOSE CONTINUE DELETE DO EXIT FOR FUNC
%left   GSUB IF INDEX LSUBSTR MATCHFCN NEXT NUMBER
%left   PRINT PRINTF RETURN SPLIT SPRINTF STRING SUB SUBSTR
%left   REGEXPR VAR VARNF IVAR WHILE '('
%left   CAT
%left   '+' '-'
%left   '*' '/' '%'
%left   NOT UMINUS UPLUS
%right  POWER
%right  DECR INCR
%left   INDIRECT

/* The conflicts are resolved by the precedences above and, for the
   reduce/reduce ones, by rule order; bison.cmake pins their counts
   (44 shift/reduce, 85 reduce/reduce). */


%%

Program:
      ItemBody  { if (errorflag == 0) winner = stmt3(PROGRAM, beginloc, $1, endloc); }
    | error     { yyclearin; checkbraces(); syntaxerror("bailing out"); }
    ;

AndOp:
      AND
    | AndOp NL
    ;

OrOp:
      BOR
    | OrOp NL
    ;

Comma:
      ','
    | Comma NL
    ;

DoKw:
      DO
    | DoKw NL
    ;

ElseKw:
      ELSE      { $$ = 0; }
    | ElseKw NL
    ;

ForStmt:
      FOR '(' OptSimpleStmt ';' OptNewlines Expr ';' OptNewlines OptSimpleStmt RParen { inloop++; } Stmt
                { --inloop; $$ = stmt4(FOR, $3, truthnode($6), $9, $12); }
    | FOR '(' OptSimpleStmt ';' ';' OptNewlines OptSimpleStmt RParen { inloop++; } Stmt
                { --inloop; $$ = stmt4(FOR, $3, nullptr, $7, $10); }
    | FOR '(' VarName IN VarName RParen { inloop++; } Stmt
                { --inloop; $$ = stmt3(IN, $3, asarray($5), $8); }
    ;

FuncName:
      VAR       { checkfuncname($1); $$ = $1; }
    | CALL      { checkfuncname($1); $$ = $1; }
    ;

IfHead:
      IF '(' Expr RParen    { $$ = truthnode($3); }
    ;

LBrace:
      '{'
    | LBrace NL
    ;

Newlines:
      NL
    | Newlines NL
    ;

OptNewlines:
      %empty    { $$ = 0; }
    | Newlines
    ;

OptTerms:
      %empty    { $$ = 0; }
    | Terms
    ;

OptSimpleStmt:
      %empty    { $$ = nullptr; }
    | SimpleStmt
    ;

ItemBody:
      OptTerms                      { $$ = nullptr; }
    | OptTerms ItemList OptTerms    { $$ = $2; }
    ;

PatternItem:
      Expr      { $$ = truthnode($1); }
    ;

Item:
      PatternItem   { $$ = stmt2(PASTAT, $1, stmt2(PRINT, recordnode(), nullptr)); }
    | PatternItem LBrace StmtList '}'
                    { $$ = stmt2(PASTAT, $1, $3); }
    | PatternItem ',' OptNewlines PatternItem
                    { $$ = pairpattern($1, $4, stmt2(PRINT, recordnode(), nullptr)); }
    | PatternItem ',' OptNewlines PatternItem LBrace StmtList '}'
                    { $$ = pairpattern($1, $4, $6); }
    | LBrace StmtList '}'
                    { $$ = stmt2(PASTAT, nullptr, $2); }
    | XBEGIN LBrace StmtList '}'
                    { beginloc = linklist(beginloc, $3); $$ = nullptr; }
    | XEND LBrace StmtList '}'
                    { endloc = linklist(endloc, $3); $$ = nullptr; }
    | FUNC FuncName '(' ParamList RParen { infunc = true; } LBrace StmtList '}'
                    { infunc = false; curfname = nullptr; definefunc($2, $4, $8); $$ = nullptr; }
    ;

ItemList:
      Item
    | ItemList OptTerms Item    { $$ = linklist($1, $3); }
    ;

ExprList:
      Expr
    | ExprList Comma Expr       { $$ = linklist($1, $3); }
    ;

PrintExpr:
      LValue ASGNOP PrintExpr   { $$ = expr2($2, $1, $3); }
    | PrintExpr '?' PrintExpr ':' PrintExpr %prec '?'
                { $$ = expr3(CONDEXPR, truthnode($1), $3, $5); }
    | PrintExpr OrOp PrintExpr %prec BOR
                { $$ = expr2(BOR, truthnode($1), truthnode($3)); }
    | PrintExpr AndOp PrintExpr %prec AND
                { $$ = expr2(AND, truthnode($1), truthnode($3)); }
    | PrintExpr MATCHOP Regex   { $$ = expr3($2, nullptr, $1, tonode(makedfa($3, 0))); }
    | PrintExpr MATCHOP PrintExpr
                { if (isconstant($3))
                      $$ = expr3($2, nullptr, $1, tonode(makedfa(getsval(nodecell($3)), 0)));
                  else
                      $$ = expr3($2, itonp(1), $1, $3); }
    | PrintExpr IN VarName      { $$ = expr2(INTEST, $1, asarray($3)); }
    | '(' GroupList ')' IN VarName
                { $$ = expr2(INTEST, $2, asarray($5)); }
    | PrintExpr Term %prec CAT  { $$ = expr2(CAT, $1, $2); }
    | RegexTest
    | Term
    ;

Expr:
      LValue ASGNOP Expr        { $$ = expr2($2, $1, $3); }
    | Expr '?' Expr ':' Expr %prec '?'
                { $$ = expr3(CONDEXPR, truthnode($1), $3, $5); }
    | Expr OrOp Expr %prec BOR
                { $$ = expr2(BOR, truthnode($1), truthnode($3)); }
    | Expr AndOp Expr %prec AND
                { $$ = expr2(AND, truthnode($1), truthnode($3)); }
    | Expr EQ Expr              { $$ = expr2($2, $1, $3); }
    | Expr GE Expr              { $$ = expr2($2, $1, $3); }
    | Expr GT Expr              { $$ = expr2($2, $1, $3); }
    | Expr LE Expr              { $$ = expr2($2, $1, $3); }
    | Expr LT Expr              { $$ = expr2($2, $1, $3); }
    | Expr NE Expr              { $$ = expr2($2, $1, $3); }
    | Expr MATCHOP Regex        { $$ = expr3($2, nullptr, $1, tonode(makedfa($3, 0))); }
    | Expr MATCHOP Expr
                { if (isconstant($3))
                      $$ = expr3($2, nullptr, $1, tonode(makedfa(getsval(nodecell($3)), 0)));
                  else
                      $$ = expr3($2, itonp(1), $1, $3); }
    | Expr IN VarName           { $$ = expr2(INTEST, $1, asarray($3)); }
    | '(' GroupList ')' IN VarName
                { $$ = expr2(INTEST, $2, asarray($5)); }
    | Expr '|' GETLINE LValue
                { if (safe) { syntaxerror("cmd | getline is unsafe"); $$ = nullptr; }
                  else $$ = expr3(GETLINE, $4, itonp($2), $1); }
    | Expr '|' GETLINE
                { if (safe) { syntaxerror("cmd | getline is unsafe"); $$ = nullptr; }
                  else $$ = expr3(GETLINE, nullptr, itonp($2), $1); }
    | Expr Term %prec CAT       { $$ = expr2(CAT, $1, $2); }
    | RegexTest
    | Term
    ;

GroupList:
      Expr Comma Expr           { $$ = linklist($1, $3); }
    | GroupList Comma Expr      { $$ = linklist($1, $3); }
    ;

PrintList:
      PrintExpr
    | PrintList Comma PrintExpr { $$ = linklist($1, $3); }
    ;

PrintArgs:
      %empty                    { $$ = recordnode(); }
    | PrintList
    | '(' GroupList ')'         { $$ = $2; }
    ;

PrintKw:
      PRINT
    | PRINTF
    ;

Terms:
      NL
    | ';'
    | Terms NL
    | Terms ';'
    ;

RBrace:
      '}'
    | RBrace NL
    ;

RegexTest:
      Regex         { $$ = expr3(MATCH, nullptr, recordnode(), tonode(makedfa($1, 0))); }
    | NOT RegexTest { $$ = expr1(NOT, truthnode($2)); }
    ;

Regex:
      '/' { startregex(); } REGEXPR '/'    { $$ = $3; }
    ;

RParen:
      ')'
    | RParen NL
    ;

SimpleStmt:
      PrintKw PrintArgs '|' Term
                { if (safe) { syntaxerror("print | is unsafe"); $$ = nullptr; }
                  else $$ = stmt3($1, $2, itonp($3), $4); }
    | PrintKw PrintArgs APPEND Term
                { if (safe) { syntaxerror("print >> is unsafe"); $$ = nullptr; }
                  else $$ = stmt3($1, $2, itonp($3), $4); }
    | PrintKw PrintArgs GT Term
                { if (safe) { syntaxerror("print > is unsafe"); $$ = nullptr; }
                  else $$ = stmt3($1, $2, itonp($3), $4); }
    | PrintKw PrintArgs         { $$ = stmt3($1, $2, nullptr, nullptr); }
    | DELETE VarName '[' ExprList ']'
                { $$ = stmt2(DELETE, asarray($2), $4); }
    | DELETE VarName            { $$ = stmt2(DELETE, asarray($2), nullptr); }
    | Expr                      { $$ = tostatement($1); }
    | error                     { yyclearin; syntaxerror("illegal statement"); $$ = nullptr; }
    ;

StmtEnd:
      Newlines
    | ';' OptNewlines
    ;

Stmt:
      BREAK StmtEnd
                { if (!inloop) syntaxerror("break illegal outside of loops");
                  $$ = stmt1(BREAK, nullptr); }
    | CONTINUE StmtEnd
                { if (!inloop) syntaxerror("continue illegal outside of loops");
                  $$ = stmt1(CONTINUE, nullptr); }
    | DoKw { inloop++; } Stmt { --inloop; } WHILE '(' Expr ')' StmtEnd
                { $$ = stmt2(DO, $3, truthnode($7)); }
    | EXIT Expr StmtEnd         { $$ = stmt1(EXIT, $2); }
    | EXIT StmtEnd              { $$ = stmt1(EXIT, nullptr); }
    | ForStmt
    | IfHead Stmt ElseKw Stmt   { $$ = stmt3(IF, $1, $2, $4); }
    | IfHead Stmt               { $$ = stmt3(IF, $1, $2, nullptr); }
    | LBrace StmtList RBrace    { $$ = $2; }
    | NEXT StmtEnd
                { if (infunc) syntaxerror("next is illegal inside a function");
                  $$ = stmt1(NEXT, nullptr); }
    | NEXTFILE StmtEnd
                { if (infunc) syntaxerror("nextfile is illegal inside a function");
                  $$ = stmt1(NEXTFILE, nullptr); }
    | RETURN Expr StmtEnd       { $$ = stmt1(RETURN, $2); }
    | RETURN StmtEnd            { $$ = stmt1(RETURN, nullptr); }
    | SimpleStmt StmtEnd
    | WhileHead { inloop++; } Stmt
                { --inloop; $$ = stmt2(WHILE, $1, $3); }
    | ';' OptNewlines           { $$ = nullptr; }
    ;

StmtList:
      Stmt
    | StmtList Stmt             { $$ = linklist($1, $2); }
    ;

SubOp:
      SUB
    | GSUB
    ;

StringLit:
      STRING
    | StringLit STRING          { $$ = catconst($1, $2); }
    ;

Term:
      Term '/' ASGNOP Term      { $$ = expr2(DIVEQ, $1, $4); }
    | Term '+' Term             { $$ = expr2(ADD, $1, $3); }
    | Term '-' Term             { $$ = expr2(MINUS, $1, $3); }
    | Term '*' Term             { $$ = expr2(MULT, $1, $3); }
    | Term '/' Term             { $$ = expr2(DIVIDE, $1, $3); }
    | Term '%' Term             { $$ = expr2(MOD, $1, $3); }
    | Term POWER Term           { $$ = expr2(POWER, $1, $3); }
    | '-' Term %prec UMINUS     { $$ = expr1(UMINUS, $2); }
    | '+' Term %prec UMINUS     { $$ = expr1(UPLUS, $2); }
    | NOT Term %prec UMINUS     { $$ = expr1(NOT, truthnode($2)); }
    | BLTIN '(' ')'             { $$ = expr2(BLTIN, itonp($1), recordnode()); }
    | BLTIN '(' ExprList ')'    { $$ = expr2(BLTIN, itonp($1), $3); }
    | BLTIN                     { $$ = expr2(BLTIN, itonp($1), recordnode()); }
    | CALL '(' ')'              { $$ = expr2(CALL, valuenode($1, SUB_VARIABLE), nullptr); }
    | CALL '(' ExprList ')'     { $$ = expr2(CALL, valuenode($1, SUB_VARIABLE), $3); }
    | CLOSE Term                { $$ = expr1(CLOSE, $2); }
    | DECR LValue               { $$ = expr1(PREDECR, $2); }
    | INCR LValue               { $$ = expr1(PREINCR, $2); }
    | LValue DECR               { $$ = expr1(POSTDECR, $1); }
    | LValue INCR               { $$ = expr1(POSTINCR, $1); }
    | GETLINE LValue LT Term    { $$ = expr3(GETLINE, $2, itonp($3), $4); }
    | GETLINE LT Term           { $$ = expr3(GETLINE, nullptr, itonp($2), $3); }
    | GETLINE LValue            { $$ = expr3(GETLINE, $2, nullptr, nullptr); }
    | GETLINE                   { $$ = expr3(GETLINE, nullptr, nullptr, nullptr); }
    | INDEX '(' Expr Comma Expr ')'
                { $$ = expr2(INDEX, $3, $5); }
    | INDEX '(' Expr Comma Regex ')'
                { syntaxerror("index() doesn't permit regular expressions");
                  $$ = expr2(INDEX, $3, tonode($5)); }
    | '(' Expr ')'              { $$ = $2; }
    | MATCHFCN '(' Expr Comma Regex ')'
                { $$ = expr3(MATCHFCN, nullptr, $3, tonode(makedfa($5, 1))); }
    | MATCHFCN '(' Expr Comma Expr ')'
                { if (isconstant($5))
                      $$ = expr3(MATCHFCN, nullptr, $3, tonode(makedfa(getsval(nodecell($5)), 1)));
                  else
                      $$ = expr3(MATCHFCN, itonp(1), $3, $5); }
    | NUMBER                    { $$ = valuenode($1, SUB_CONSTANT); }
    | SPLIT '(' Expr Comma VarName Comma Expr ')'
                { $$ = expr4(SPLIT, $3, asarray($5), $7, itonp(STRING)); }
    | SPLIT '(' Expr Comma VarName Comma Regex ')'
                { $$ = expr4(SPLIT, $3, asarray($5), tonode(makedfa($7, 1)), itonp(REGEXPR)); }
    | SPLIT '(' Expr Comma VarName ')'
                { $$ = expr4(SPLIT, $3, asarray($5), nullptr, itonp(STRING)); }
    | SPRINTF '(' ExprList ')'  { $$ = expr1(SPRINTF, $3); }
    | StringLit                 { $$ = valuenode($1, SUB_CONSTANT); }
    | SubOp '(' Regex Comma Expr ')'
                { $$ = expr4($1, nullptr, tonode(makedfa($3, 1)), $5, recordnode()); }
    | SubOp '(' Expr Comma Expr ')'
                { if (isconstant($3))
                      $$ = expr4($1, nullptr, tonode(makedfa(getsval(nodecell($3)), 1)), $5, recordnode());
                  else
                      $$ = expr4($1, itonp(1), $3, $5, recordnode()); }
    | SubOp '(' Regex Comma Expr Comma LValue ')'
                { $$ = expr4($1, nullptr, tonode(makedfa($3, 1)), $5, $7); }
    | SubOp '(' Expr Comma Expr Comma LValue ')'
                { if (isconstant($3))
                      $$ = expr4($1, nullptr, tonode(makedfa(getsval(nodecell($3)), 1)), $5, $7);
                  else
                      $$ = expr4($1, itonp(1), $3, $5, $7); }
    | SUBSTR '(' Expr Comma Expr Comma Expr ')'
                { $$ = expr3(SUBSTR, $3, $5, $7); }
    | SUBSTR '(' Expr Comma Expr ')'
                { $$ = expr3(SUBSTR, $3, $5, nullptr); }
    | LValue
    ;

LValue:
      VarName
    | VarName '[' ExprList ']'  { $$ = expr2(ARRAY, asarray($1), $3); }
    | IVAR                      { $$ = expr1(INDIRECT, valuenode($1, SUB_VARIABLE)); }
    | INDIRECT Term             { $$ = expr1(INDIRECT, $2); }
    ;

ParamList:
      %empty                    { paramlist = $$ = nullptr; }
    | VAR                       { paramlist = $$ = valuenode($1, SUB_VARIABLE); }
    | ParamList Comma VAR
                { checkparam($1, $3); paramlist = $$ = linklist($1, valuenode($3, SUB_VARIABLE)); }
    ;

VarName:
      VAR                       { $$ = valuenode($1, SUB_VARIABLE); }
    | ARG                       { $$ = expr1(ARG, itonp($1)); }
    | VARNF                     { $$ = expr1(VARNF, tonode($1)); }
    ;

WhileHead:
      WHILE '(' Expr RParen     { $$ = truthnode($3); }
    ;

%%

// Every token the grammar declares has the number of the same token code.
#define SAME_CODE(name) (static_cast<int>(TOK_##name) == static_cast<int>(name))
static_assert(SAME_CODE(FIRSTTOKEN) && SAME_CODE(PROGRAM) && SAME_CODE(NL) && SAME_CODE(REGEXPR)
              && SAME_CODE(CAT) && SAME_CODE(INDIRECT) && SAME_CODE(LASTTOKEN),
              "the grammar's tokens follow the token codes");

void yyerror(const char *text)
{
    parseerror(text);
}
