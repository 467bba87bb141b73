#pragma once

#include <QStringList>

// Each area of zetan-cli is one function taking the arguments after its name and
// returning the exit code: 0 success, 1 failure (a French message on stderr),
// 2 bad arguments (usage on stderr).
int studyCommand(const QString& verb, const QStringList& args);
int gridCommand(const QStringList& args);
int diagramCommand(const QStringList& args);
int rtfCommand(const QStringList& args);
int exportCommand(const QStringList& args);
int reportCommand(const QStringList& args);
// etat: 0 nothing to fix, 3 something to fix, 1 a missing or damaged study.
int stateCommand(const QStringList& args);

// Shared output helpers (UTF-8 on stdout / stderr).
void cliOut(const QString& text);
void cliErr(const QString& text);
