/*
 * Holds the main window's actions as constant data: one row per action with its name, caption,
 * hint, tab caption, study requirement and theme icon, and the ordered lists of names that build
 * the menu bar and the button bar. Each list is built on its first call as a function-local static
 * and never changed afterwards, so the references returned and the pointers from findAction stay
 * valid for the program's life. The menus and groups name rows only by their name, and findAction
 * turns a name back into its row.
 */
#include "ActionTable.h"

namespace zetan {

namespace {
// Readable values for each row's needsStudy field: study marks an action refused while no study is
// open, anyTime one usable without a study.
constexpr bool study = true;
constexpr bool anyTime = false;
} // namespace

// Rows follow ActionInfo's field order: name, caption, hint, tab caption, needsStudy, icon. An
// empty hint gives the action no hint text, and the last three rows have an empty tab caption, as
// they open no sheet.
const std::vector<ActionInfo>& actionTable() {
    // Built once, on the first call; the language makes that first initialization safe even when
    // two threads call at once.
    static const std::vector<ActionInfo> table = {
        {"actEtatEtude", "État de l'étude", "Affiche ce qui reste à corriger dans l'étude",
         "État de l'étude", study, "dialog-information"},
        {"actPresentation", "Présentation", "", "Présentation", anyTime, "x-office-presentation"},
        // Study-bound like "Tri croisé": the preliminary sheets read study tables.
        {"actIdeeDepart", "Idée de départ", "", "Idée de départ", study, "help-faq"},
        {"actAnalyse", "Analyse de l'écosystème", "", "Analyse de l'écosystème", study,
         "web-browser"},
        {"actDiagnostic", "Diagnostic de la situation actuelle", "",
         "Diagnostic situation actuelle", study, "system-search"},
        {"actActeur", "Acteurs et enjeux", "", "Acteurs et enjeux", study, "system-users"},
        {"actProcessus", "Processus", "", "Processus", study, "system-run"},
        {"actObjet", "Objet de l'étude", "", "Objet de l'étude", study, "package-x-generic"},
        // The report reads the study's preliminary tables.
        {"actEditionObjet", "Edition", "", "Edition objet de l'étude", study, "x-office-document"},
        {"actContexte", "Contexte", "Définition du contexte de l'étude", "Contexte", study,
         "x-office-drawing"},
        {"actListeFonction", "Fonctions", "Affiche la liste des fonctions", "Fonctions", study,
         "applications-engineering"},
        {"actArbre", "Arbres fonctionnels", "Affiche la liste des arbres fonctionnels",
         "Liste arbres fonctionnels", study, "format-indent-more"},
        // Study-bound although the original table leaves it open: the sheet reads study tables.
        {"actTriCroise", "Tri croisé", "", "Tri croisé", study, "view-sort-descending"},
        {"actCritere", "Critères", "Affiche la liste des critères par fonction", "Critères", study,
         "emblem-default"},
        {"actFamilleCritere", "Familles de critères", "Affiche la liste des familles de critères",
         "Familles de critères", study, "folder"},
        {"actCaracterisation", "Caractérisation",
         "Affiche les grilles de caractérisation des fonctions", "Liste grilles", study,
         "x-office-spreadsheet"},
        // The reports read the study.
        {"actEditionCdfc", "Edition cdfc", "", "Edition cahier des charges", study,
         "x-office-document"},
        // Study-bound like every sheet that reads the study's tables.
        {"actSousEnsemble", "Sous-ensembles", "Affiche la liste des sous-ensembles",
         "Sous-ensembles", study, "emblem-system"},
        {"actTaf", "TAF", "Affiche la liste des TAF", "Liste des TAF", study,
         "accessories-calculator"},
        {"actEditionTaf", "Edition TAF", "", "Edition compte rendu analyse de la Valeur", study,
         "x-office-document"},
        {"actSousEnsembleCco", "Sous-ensembles", "Affiche la liste des sous-ensembles",
         "Sous-ensembles CCO", study, "emblem-system"},
        {"actListeCco", "Tableaux CCO", "Affiche la liste des tableaux CCO", "Tableaux CCO", study,
         "x-office-spreadsheet-template"},
        {"actEditionCco", "Edition CCO", "", "Edition compte rendu CCO", study,
         "x-office-document"},
        {"actChangement", "Grilles de changement", "Affiche les grilles du projet de changement",
         "Liste grilles changement", study, "software-update-available"},
        {"actListeVerbe", "Verbes d'actions", "Affiche la liste des verbes d'actions",
         "Verbes d'actions", anyTime, "accessories-dictionary"},
        {"actExplication", "Textes explicatifs",
         "Affiche la fenêtre de saisie des textes explicatifs", "Textes explicatifs", anyTime,
         "help-contents"},
        {"actSaisiePresentation", "Présentation", "", "Présentation", anyTime,
         "x-office-presentation"},
        {actNouveau, "Nouveau projet...", "Crée un nouveau projet", "", anyTime, "document-new"},
        {actOuvrir, "Ouvrir un projet...", "Ouvre un projet existant", "", anyTime,
         "document-open"},
        {actQuitter, "Quitter", "Quitte l'application", "", anyTime, "application-exit"},
    };
    return table;
}

// Linear search comparing names exactly, case included. Returns the address of the row inside the
// static table, or nullptr for an unknown name. Each name occurs once in the table, so the first
// match is the only one.
const ActionInfo* findAction(const QString& name) {
    for (const ActionInfo& action : actionTable())
        if (action.name == name)
            return &action;
    return nullptr;
}

// Menu titles with their action names in menu order, where "-" stands for a separator, as in
// Fichier where Quitter is set apart from Ouvrir and Nouveau. actEditionCdfc is absent here and
// appears only in the button groups, while actEtatEtude, the Fichier actions and the Paramètres
// actions appear only here.
const std::vector<ActionGroup>& mainMenu() {
    static const std::vector<ActionGroup> menus = {
        {"Fichier", {actOuvrir, actNouveau, "-", actQuitter}},
        {"Accueil", {"actEtatEtude", "actPresentation"}},
        {"Analyse préliminaire",
         {"actIdeeDepart", "actAnalyse", "actDiagnostic", "actActeur", "actProcessus", "actObjet",
          "-", "actEditionObjet"}},
        {"Analyse fonctionnelle",
         {"actContexte", "actListeFonction", "actArbre", "actTriCroise", "actCritere",
          "actFamilleCritere", "actCaracterisation"}},
        {"Analyse de la valeur", {"actSousEnsemble", "actTaf", "actEditionTaf"}},
        {"Conception à coût objectif", {"actSousEnsembleCco", "actListeCco", "actEditionCco"}},
        {"Pilotage du changement", {"actChangement"}},
        {"Paramètres", {"actListeVerbe", "actExplication", "actSaisiePresentation"}},
    };
    return menus;
}

// Same shape as mainMenu, but with no separators and no Fichier or Paramètres group; Accueil keeps
// only Présentation, and Analyse fonctionnelle gains actEditionCdfc at its end.
const std::vector<ActionGroup>& buttonGroups() {
    static const std::vector<ActionGroup> groups = {
        {"Accueil", {"actPresentation"}},
        {"Analyse préliminaire",
         {"actIdeeDepart", "actAnalyse", "actDiagnostic", "actActeur", "actProcessus", "actObjet",
          "actEditionObjet"}},
        {"Analyse fonctionnelle",
         {"actContexte", "actListeFonction", "actArbre", "actTriCroise", "actCritere",
          "actFamilleCritere", "actCaracterisation", "actEditionCdfc"}},
        {"Analyse de la valeur", {"actSousEnsemble", "actTaf", "actEditionTaf"}},
        {"Conception à coût objectif", {"actSousEnsembleCco", "actListeCco", "actEditionCco"}},
        {"Pilotage du changement", {"actChangement"}},
    };
    return groups;
}

} // namespace zetan
