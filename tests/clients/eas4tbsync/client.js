// Runs the add-on's own protocol code under Node.js, on the stand-ins beside this file, and takes one
// command per line of standard input as JSON; each answer is one line of JSON on standard output.
//
//   node client.js ADDON_FOLDER
"use strict";

const fs = require("fs");
const path = require("path");
const vm = require("vm");

const platform = require("./platform");
const lightning = require("./lightning");
const { AbItem, VCardProperties, VCardPropertyEntry } = require("./address_book");
const { AccountData, SyncData } = require("./account");
const items = require("./items");
const { StatusData, serveCommands } = require("../addon_stand_ins");

const root = path.resolve(process.argv[2]);
const problems = platform.problems;
const trail = [];

const passwords = {};
const TbSync = {
  providers: {},
  prefs: platform.makeServices().prefs.getBranch("extensions.tbsync."),
  StatusData,
  EventLogInfo: class { constructor(provider) { this.provider = provider; } },
  ProviderData: class { getFolders() { return []; } },
  dump: (title, text) => trail.push(`${title}: ${text}`),
  getString: (key) => key,
  eventlog: {
    add(level, info, message, details = "") {
      trail.push(`[${level}] ${message}`);
      if (level === "error" || level === "warning") problems.push({ level, message, details: String(details).slice(0, 4000) });
    },
  },
  tools: {
    sleep: () => new Promise((resolve) => setImmediate(resolve)),
    b64encode: (text) => Buffer.from(text, "utf8").toString("base64"),
  },
  network: { createTCPErrorFromFailedXHR: () => null },
  passwordManager: {
    getLoginInfo: (host, realm, user) => passwords[user] ?? null,
    updateLoginInfo: async (host, realm, user, newUser, password) => { passwords[newUser] = password; },
    removeLoginInfos() {},
  },
  lightning: {
    cal: lightning.cal,
    ICAL: null,
    TbItem: lightning.TbItem,
    AdvancedTargetData: class {},
  },
  addressbook: { AbItem, AdvancedTargetData: class {} },
};
TbSync.prefs.setIntPref("log.userdatalevel", 0);

const Services = platform.makeServices();
const modules = {
  "chrome://tbsync/content/tbsync.jsm": { TbSync },
  "resource:///modules/MailServices.jsm": { MailServices: { headerParser: Services.headerParser } },
  "resource:///modules/OAuth2.jsm": { OAuth2: class {} },
  "resource://gre/modules/Services.jsm": { Services },
  "resource://gre/modules/NetUtil.sys.mjs": { NetUtil: platform.makeNetUtil(root) },
  "resource:///modules/CalAlarm.jsm": { CalAlarm: lightning.Alarm },
  "resource:///modules/CalAttendee.jsm": { CalAttendee: lightning.Attendee },
  "resource:///modules/CalEvent.jsm": { CalEvent: lightning.CalEvent },
  "resource:///modules/CalTodo.jsm": { CalTodo: lightning.CalTodo },
  "resource:///modules/CalAttachment.jsm": { CalAttachment: class {} },
  "resource:///modules/CalRecurrenceInfo.jsm": { CalRecurrenceInfo: lightning.RecurrenceInfo },
  "resource:///modules/VCardUtils.jsm": { VCardProperties, VCardPropertyEntry, VCardUtils: {}, BANISHED_PROPERTIES: [] },
  "resource:///modules/AddrBookUtils.jsm": { newUID: () => `${Date.now()}` },
  "resource:///modules/AddrBookCard.jsm": { AddrBookCard: class {} },
};
function load(url) {
  if (!(url in modules)) throw new Error(`no stand-in for ${url}`);
  return modules[url];
}
modules["resource://gre/modules/XPCOMUtils.jsm"] = {
  XPCOMUtils: {
    defineLazyModuleGetters(scope, names) {
      for (const [name, url] of Object.entries(names)) scope[name] = load(url)[name];
    },
  },
};

function globals(scope) {
  return Object.assign(scope, {
    ChromeUtils: { import: load, importESModule: load },
    Services, Components: platform.Components, DOMParser: platform.DOMParser,
    TextEncoder, btoa, atob, console: { log: (text) => trail.push(String(text)) },
    Ci: platform.Components.interfaces,
  });
}

// The add-on's scripts run as the mail program loads them: the provider and its includes into one scope,
// which is the provider's object; the item codecs share a second one, and what they declare joins `sync`.
function run(file, scope) {
  vm.runInContext(fs.readFileSync(path.join(root, file), "utf8"), scope, { filename: file });
}
const eas = vm.createContext(globals({}));
const codecs = vm.createContext(globals({ eas }));
TbSync.providers.eas = eas;
eas.Services.scriptloader = {
  loadSubScript(url, scope) {
    const file = url.replace("chrome://eas4tbsync/", "");
    if (scope === eas) return run(file, eas);
    const before = new Set(Object.keys(codecs));
    run(file, codecs);
    for (const name of Object.keys(codecs)) if (!before.has(name)) scope[name] = codecs[name];
  },
};
run("content/provider.js", eas);

let account = null;

function folderData(serverID) {
  const folder = account.getFolder("serverID", serverID);
  if (!folder) throw new Error(`no folder ${serverID}`);
  return folder;
}

// A sync that ends other than in success is a problem, as the framework would show it.
function noted(status) {
  if (status.type !== StatusData.SUCCESS) {
    problems.push({ level: status.type, message: status.message, details: status.details });
  }
  return status;
}

// The framework reruns a sync that the add-on asks to rerun (after a provisioning answer, say).
async function rerun(job) {
  for (let attempt = 0; ; attempt++) {
    const status = await job();
    const again = status.type === StatusData.ACCOUNT_RERUN || status.type === StatusData.FOLDER_RERUN;
    if (!again || attempt === 3) return noted(status);
    trail.push(`rerun after ${status.message}`);
  }
}

const commands = {
  async setup({ url, user, password, version, deviceId }) {
    await eas.Base.load();
    passwords[user] = password;
    // The add-on itself chooses between 2.5 and 14.0; 12.1 runs its 14.0 requests under the 12.1 header.
    platform.wire.version = version === "2.5" ? null : version;
    const address = new URL(url);
    account = new AccountData(eas.Base.getDefaultAccountEntries(), eas.Base.getDefaultFolderEntries(), {
      accountname: "harness", host: address.host, https: address.protocol === "https:", user,
      asversionselected: version === "2.5" ? "2.5" : "14.0", deviceId, servertype: "custom", synclimit: "0",
    });
    return {};
  },
  async syncAccount() {
    const status = await rerun(() => eas.Base.syncFolderList(new SyncData(account), "sync", 1));
    return { status, account: account.properties.values, folders: account.getAllFolders().map((folder) => folder.properties.values) };
  },
  async syncFolder({ serverID }) {
    const folder = folderData(serverID);
    const status = await rerun(() => eas.Base.syncFolder(new SyncData(account, folder), "sync", 1));
    return { status, synckey: folder.getFolderProperty("synckey"), items: await commands.items({ serverID }) };
  },
  async items({ serverID }) {
    const target = await folderData(serverID).targetData.getTarget();
    return [...target.items.values()].map(items.describe);
  },
  async add({ serverID, item }) {
    const target = await folderData(serverID).targetData.getTarget();
    target.userAdd(items.build(target, item));
    return {};
  },
  async modify({ serverID, id, changes }) {
    const target = await folderData(serverID).targetData.getTarget();
    target.userModify(items.change(await target.getItem(id), changes));
    return {};
  },
  async remove({ serverID, id }) {
    const target = await folderData(serverID).targetData.getTarget();
    target.userDelete(id);
    return {};
  },
  // A request built with the add-on's own encoder from a tree of [page, tag, content] entries, sent and
  // decoded by the add-on's network code.
  async send({ command, tree }) {
    const wbxml = eas.wbxmltools.createWBXML();
    items.encode(wbxml, tree);
    const syncData = new SyncData(account);
    const response = await eas.network.sendRequest(wbxml.getBytes(), command, syncData);
    return { data: eas.network.getDataFromResponse(response, true) };
  },
  async search({ query }) {
    return { results: await eas.network.getSearchResults(account, query) };
  },
};

serveCommands(commands, () => ({ problems: problems.splice(0), trail: trail.splice(0) }));
