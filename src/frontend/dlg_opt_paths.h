// The "Files & paths" and "Libraries" pages of the Options sheet: the
// program's working folders, and the ordered list of shape libraries
// searched for shapes (files "*.lib" of the library folder, the extension in
// any case).
//
// Folders are Linux paths. A relative folder is taken in the program's
// folder and "~" is the home folder; what is stored is the full path, so the
// folder that was checked is the folder that is used. A folder typed by the
// user is only ever used as a path: no shell sees it. An empty folder stands
// for none and is accepted.
//
// A new library folder is asked about when the "Files & paths" page is left
// or applied (the library list is lost with it); after Yes the "Libraries"
// page shows the libraries of the new folder with every entry empty.
// Nothing is written before OK or Apply: Cancel keeps the old folder and
// the old library list.
#pragma once

#include <string>

#include "frontend/dlg_options.h"

class QComboBox;

class CPrefFilePaths : public CPropertyPage {
  Q_OBJECT

 public:
  enum : int {
    IDD = 251,
    IDC_PROGRAM = 1731,
    IDC_LIBRARY = 1001,
    IDC_LIBRARY_BROWSE = 1075,
    IDC_DESIGN = 1002,
    IDC_DESIGN_BROWSE = 1076,
    IDC_PROJECT = 1009,
    IDC_PROJECT_BROWSE = 1083,
    IDC_MACRO = 1003,
    IDC_MACRO_BROWSE = 1077,
    IDC_HELP = 1008,
    IDC_HELP_BROWSE = 1082,
    IDC_NETWORK = 1004,
    IDC_NETWORK_BROWSE = 1078,
    kFolders = 6,  // library, design, project, macro, help, network
  };

  CPrefFilePaths();
  ~CPrefFilePaths() override;

  // The edit and Browse button of folder i (check order).
  static int EditId(int i);
  static int BrowseId(int i);

  // The library folder the page has taken (the setting, or a new folder
  // the user said Yes to; written on OK or Apply).
  const std::string& LibraryFolder() const { return library_taken_; }

  bool Changed() const;
  // Whether OK would take the folders as they are typed (each exists or is
  // empty), without a message.
  bool FoldersValid();
  bool OnKillActive() override;
  bool OnApply() override;

 protected:
  void OnInitDialog() override;
  void DoDataExchange(CDataExchange& dx) override;

 private:
  void Browse(int i);
  // The first folder that does not exist is reported and focused; false then.
  bool FoldersExist();
  // The question about a new library folder; No puts the taken one back.
  bool LibraryChangeAccepted();
  void Focus(int id);
  std::string program_;
  std::string folders_[kFolders];
  std::string library_taken_;
};

class CPrefLibraries : public CPropertyPage {
  Q_OBJECT

 public:
  enum : int {
    IDD = 246,
    kLists = 30,
  };

  CPrefLibraries();
  ~CPrefLibraries() override;

  // The list of library i (0..29): 1725, then 1728 .. 1756.
  static int ListId(int i);
  // The folder the lists were filled from.
  const std::string& Folder() const { return folder_; }

  bool Changed() const;
  bool OnApply() override;
  void OnSetActive() override;

 protected:
  void OnInitDialog() override;
  void DoDataExchange(CDataExchange& dx) override;

 private:
  void Fill(const std::string& folder);
  QComboBox* lists_[kLists];
  std::string names_[kLists];
  std::string folder_;
};

// "Directory '<path>' doesn't exist."
std::string folder_missing_message(const std::string& path);
// The question asked before the library folder changes.
std::string library_folder_question();
// The program's folder ("QRV directory"): the folder of its data files.
std::string program_folder();
// A folder as stored: "~" and a relative path taken in the program's folder,
// "." and ".." resolved; "" stays "".
std::string folder_full_path(const std::string& text);
// The library files of a folder: the names of the plain files whose
// extension is ".lib" in any case, upper case, sorted, each at most 19
// characters (longer names cannot be kept in the library list).
std::vector<std::string> library_files(const std::string& folder);
// The library folder the sheet's pages see: the one taken on its "Files &
// paths" page when that page was shown, else the setting.
std::string options_library_folder(const CMyPropSheet* sheet);
