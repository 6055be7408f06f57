/*
 * Parses the command line into SetupSwitches and answers a few questions about raw arguments that
 * hold whether or not those arguments parse. ParseSwitches walks the arguments once. It takes
 * tlxsetup's dash options first, then looks up each "/NAME[=value]" in kSwitches, checks whether a
 * value is present, and hands the switch to Apply, which fills its field. The same table gives the
 * usage text through SwitchTable. A repeated switch overwrites the earlier value, except where
 * Apply treats the two as related.
 */
#include "app/setup_switches.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <span>

#include "platform/config.h"
#include "platform/fs.h"

namespace tlx::app {
namespace {

using Kind = SwitchKind;

// Serves both as the lookup table for parsed names and as the usage order. Names are compared
// exactly against the upper-cased argument, so every name here must be upper case.
constexpr SwitchRow kSwitches[] = {
    {"SILENT", Kind::Flag, "без вопросов: видны главное окно и ход установки, ошибки - в окне сообщений"},
    {"VERYSILENT", Kind::Flag, "ничего не показывается"},
    {"DIR", Kind::Value, "папка установки (по умолчанию c:\\tlx5_320)"},
    {"VARIANT", Kind::Value, "0 - два компонента (ТЛК + ДЦ), 1 - три компонента (ТЛК + ДЦ + ПД; по умолчанию)"},
    {"SHORTCUT", Kind::Value, "имя ярлыка на рабочем столе (по умолчанию ТЛК5_320)"},
    {"NOSHORTCUT", Kind::Flag, "без ярлыка на рабочем столе"},
    {"ALLUSERS", Kind::Flag, "для всех пользователей компьютера: запись в HKEY_LOCAL_MACHINE, ярлык на общем рабочем столе; нужны права администратора"},
    {"CURRENTUSER", Kind::Flag, "для текущего пользователя: запись в HKEY_CURRENT_USER, ярлык на его рабочем столе (по умолчанию)"},
    {"LOADINF", Kind::Value, "файл ответов, из которого берутся ответы"},
    {"SAVEINF", Kind::Value, "файл ответов, в который записываются ответы этого запуска"},
    {"LOG", Kind::Value, "журнал: каждый шаг, том, записанный файл, сообщение и ошибка, со временем"},
    {"SUPPRESSMSGBOXES", Kind::Flag, "сообщения не показываются: на каждое отвечает его кнопка по умолчанию, всё пишется в журнал"},
    {"VERIFY", Kind::Flag, "проверка дистрибутива (тома, установочные буферы, перечни файлов); ничего не устанавливается"},
    {"UNINSTALL", Kind::Flag, "удаление установленного комплекса (из /DIR, из папки программы или из папки, названной в реестре)"},
    {"UNINSTALLFROM", Kind::Value, "ставит Uninstall.exe для своей копии, которая продолжает удаление"},
    {"HELP", Kind::Flag, "этот текст (также /?)"},
};

}  // namespace

std::span<const SwitchRow> SwitchTable() { return kSwitches; }

namespace {

// Each byte is cast to unsigned char before std::toupper, which accepts only unsigned char values
// or EOF.
std::string Upper(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(),
                 [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
  return text;
}

std::string Unquote(std::string value) {
  // Only a pair of quotes at both ends is removed, and only one pair: a lone quote stays, and
  // "\"\"" gives an empty value.
  if (value.size() >= 2 && value.front() == '"' && value.back() == '"') return value.substr(1, value.size() - 2);
  return value;
}

bool Apply(SetupSwitches& s, const std::string& name, const std::string& value, std::string* error) {
  if (name == "SILENT") {
    // /VERYSILENT wins in either order: "/VERYSILENT /SILENT" stays very silent.
    if (s.ui != EUiLevel::eui_VerySilent) s.ui = EUiLevel::eui_Silent;
  } else if (name == "VERYSILENT") {
    s.ui = EUiLevel::eui_VerySilent;
  } else if (name == "DIR") {
    s.dir = value;
  } else if (name == "VARIANT") {
    // Only the exact texts "0" and "1" are accepted; "00" or "+1" is refused.
    if (value != "0" && value != "1") {
      *error = "/VARIANT: допустимы 0 и 1, а задано \"" + value + "\"";
      return false;
    }
    s.variant = value == "0" ? 0 : 1;
  } else if (name == "SHORTCUT") {
    s.shortcut = value;
  } else if (name == "NOSHORTCUT") {
    s.no_shortcut = true;
  } else if (name == "ALLUSERS" || name == "CURRENTUSER") {
    const platform::Scope scope = name == "ALLUSERS" ? platform::Scope::kAllUsers : platform::Scope::kCurrentUser;
    // Repeating the same scope is allowed; only the two opposite switches together are refused.
    if (s.scope && *s.scope != scope) {
      *error = "/ALLUSERS и /CURRENTUSER исключают друг друга";
      return false;
    }
    s.scope = scope;
  } else if (name == "LOADINF") {
    s.load_inf = value;
  } else if (name == "SAVEINF") {
    s.save_inf = value;
  } else if (name == "LOG") {
    s.log = value;
  } else if (name == "SUPPRESSMSGBOXES") {
    s.suppress_msgboxes = true;
  } else if (name == "UNINSTALL") {
    s.uninstall = true;
  } else if (name == "UNINSTALLFROM") {
    s.uninstall_from = value;
  } else if (name == "HELP") {
    s.help = true;
  } else if (name == "VERIFY") {
    s.verify = true;
  }
  // Every row of kSwitches has a branch above; a name without a branch would be accepted and
  // change nothing.
  return true;
}

}  // namespace

std::optional<SetupSwitches> ParseSwitches(const std::vector<std::string>& args, bool allow_drives,
                                           std::string* error) {
  SetupSwitches s;
  // The raw arguments are kept for a copy of the program that runs on with them.
  s.args = args;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    // rfind with position 0 tests for a prefix. A bare "--drive" takes the next argument as its
    // item and consumes it through ++i.
    if (allow_drives && (arg == "--drive" || arg.rfind("--drive=", 0) == 0)) {
      std::string item;
      if (arg == "--drive") {
        if (i + 1 >= args.size()) {
          *error = "--drive: a drive item is missing";
          return std::nullopt;
        }
        item = args[++i];
      } else {
        // 8 is the length of "--drive=", so the item is everything after the '='.
        item = arg.substr(8);
      }
      std::string why;
      const std::optional<platform::DriveConfig> drive = platform::ParseDrive(item, &why);
      if (!drive) {
        *error = "--drive " + item + ": " + why;
        return std::nullopt;
      }
      s.drives.push_back(*drive);
      continue;
    }
    // The usual ways of asking for help, and tlxsetup's version.
    if (arg == "/?" || (allow_drives && (arg == "--help" || arg == "-h"))) {
      s.help = true;
      continue;
    }
    if (allow_drives && arg == "--version") {
      s.version = true;
      continue;
    }
    // An argument that does not start with '/', or is "/" alone, is refused.
    if (arg.size() < 2 || arg[0] != '/') {
      *error = "неизвестный аргумент \"" + arg + "\"";
      return std::nullopt;
    }
    const std::size_t equals = arg.find('=');
    // The name is the text between '/' and the first '=', upper-cased. For "/dir=C:\a=b" the name
    // is "DIR" and the value is "C:\a=b", because only the first '=' splits.
    const std::string name = Upper(arg.substr(1, equals == std::string::npos ? std::string::npos : equals - 1));
    const auto row = std::find_if(std::begin(kSwitches), std::end(kSwitches),
                                  [&](const SwitchRow& r) { return name == r.name; });
    if (row == std::end(kSwitches)) {
      *error = "неизвестный ключ \"" + arg + "\"";
      return std::nullopt;
    }
    // A value switch must have an '=' and a flag must not: both "/SILENT=1" and "/DIR" are
    // refused.
    if ((row->kind == Kind::Value) != (equals != std::string::npos)) {
      *error = row->kind == Kind::Value ? "/" + name + ": нужно значение (/" + name + "=...)"
                                        : "/" + name + " задаётся без значения";
      return std::nullopt;
    }
    const std::string value = equals == std::string::npos ? "" : Unquote(arg.substr(equals + 1));
    // An empty value is refused for every value switch except SHORTCUT, so "/SHORTCUT=" and
    // "/SHORTCUT=\"\"" both give an empty shortcut.
    if (row->kind == Kind::Value && value.empty() && name != "SHORTCUT") {
      *error = "/" + name + ": пустое значение";
      return std::nullopt;
    }
    // When Apply refuses, parsing stops and the switches read so far are dropped with the result.
    if (!Apply(s, name, value, error)) return std::nullopt;
  }
  return s;
}

// The installation makes the distribution folder current long before the answers are saved.
std::string FromStartFolder(const std::string& path) {
  // A path is absolute when its second character is ':' (a drive form) or when it starts with a
  // separator. An empty path is returned unchanged on the next line.
  const bool absolute = (path.size() >= 2 && path[1] == ':') || (!path.empty() && (path[0] == '\\' || path[0] == '/'));
  if (path.empty()) return path;
  if (absolute) return platform::DrivePath(path);
  const std::string start = platform::CurrentFolder();
  // With no current folder known, the path is returned as given.
  if (start.empty()) return path;
  // The separator follows the current folder's form, '/' when it starts with one and '\'
  // otherwise: "C:\dist" and "a.inf" give "C:\dist\a.inf".
  const char separator = start[0] == '/' ? '/' : '\\';
  return start.back() == separator ? start + path : start + separator + path;
}

std::string DistributionFolder(const SetupSwitches& switches) {
  // An empty distribution (tlxsetup) means the folder that is current at the time of this call.
  return switches.distribution.empty() ? platform::CurrentFolder() : switches.distribution;
}

bool RunsOnForUninstaller(const std::vector<std::string>& args) {
  // The prefix is compared after upper-casing, so "/uninstallfrom=x" counts too, and no parsing is
  // needed.
  return std::any_of(args.begin(), args.end(), [](const std::string& arg) { return Upper(arg).starts_with("/UNINSTALLFROM="); });
}

bool HasAnySwitch(const std::vector<std::string>& args, std::initializer_list<std::string_view> names) {
  for (const std::string& arg : args) {
    const std::string upper = Upper(arg);
    for (std::string_view name : names) {
      // The whole argument must equal the name, so "/LOG=x" does not match "/LOG". Only the
      // argument is upper-cased, so `names` must be given in upper case.
      if (upper == name) return true;
    }
  }
  return false;
}

}  // namespace tlx::app
