// Runs the CalDAV/CardDAV add-on's own code under Node.js, on the stand-ins beside this file, and takes one command per
// line of standard input as JSON; each answer is one line of JSON on standard output.
//
//   node client.js ADDON_FOLDER
"use strict";

const fs = require("fs");
const path = require("path");
const vm = require("vm");

const framework = require("./framework");
const mail = require("./mail_program");
const { HttpRequest } = require("./http_request");
const { preferenceService, serveCommands, standInURI } = require("../addon_stand_ins");

const root = path.resolve(process.argv[2]);
const TbSync = framework.makeTbSync({ cal: mail.cal, keepLogin: mail.keepLogin });

const preferences = {};

function newURI(address) {
  const url = new URL(address);
  return standInURI(url.href, { scheme: url.protocol.slice(0, -1), host: url.hostname, hostPort: url.host, prePath: url.origin });
}

const Services = {
  prefs: preferenceService(preferences),
  io: { newURI },
};

const modules = {
  "chrome://tbsync/content/HttpRequest.jsm": { HttpRequest },
  "resource:///modules/OAuth2.jsm": { OAuth2: class {} },
  // No name server is asked: the tests give the add-on its servers' URLs.
  "resource:///modules/DNS.jsm": { DNS: { srv: async () => [], txt: async () => [] } },
  "resource:///modules/CardDAVDirectory.jsm": { CardDAVDirectory: mail.CardDAVDirectory },
};

const Components = {
  utils: { reportError: (error) => framework.problems.push({ level: "error", message: String(error?.stack || error) }) },
  interfaces: { nsIAbDirectory: mail.nsIAbDirectory },
};

// The provider and its includes share one scope, which is the provider's object, as the framework loads them.
const dav = vm.createContext({
  TbSync, Services, Components, Ci: { nsIAbManager: { CARDDAV_DIRECTORY_TYPE: 102 } }, MailServices: mail.MailServices,
  ChromeUtils: { import: (url) => { if (!(url in modules)) throw new Error(`no stand-in for ${url}`); return modules[url]; } },
  DOMParser: mail.DOMParser, console: { log: (text) => framework.trail.push(String(text)) },
});
TbSync.providers.dav = dav;
Services.scriptloader = {
  // Every script of the add-on goes into the provider's scope: the includes name it as `this`.
  loadSubScript(url) {
    const file = url.replace("chrome://dav4tbsync/", "");
    vm.runInContext(fs.readFileSync(path.join(root, file), "utf8"), dav, { filename: file });
  },
};
Services.scriptloader.loadSubScript("chrome://dav4tbsync/content/provider.js");

let account = null;

function folderData(href) {
  const folder = account.getFolder("href", href);
  if (!folder) throw new Error(`no folder ${href}`);
  return folder;
}

// A sync that ends other than in success is a problem, as the framework would show it. The add-on ends a folder's
// sync with "managed-by-thunderbird", which is its success.
function noted(status) {
  if (status.type !== framework.StatusData.SUCCESS) framework.problems.push({ level: status.type, message: status.message, details: status.details });
  return status;
}

function collection(href) {
  const found = mail.collectionAt(folderData(href).getFolderProperty("url"));
  if (!found) throw new Error(`the mail program has no copy of ${href}`);
  return found;
}

const commands = {
  async setup({ calDavHost, cardDavHost, user, password }) {
    await dav.Base.load();
    account = new framework.AccountData(dav, { accountname: "harness", calDavHost, cardDavHost, user });
    TbSync.passwordManager.updateLoginInfo(`TbSync#${account.accountID}`, "TbSync/DAV", user, user, password);
    return {};
  },
  async syncAccount() {
    const status = noted(await dav.Base.syncFolderList(new framework.SyncData(account), "sync", 1));
    const folders = account.getAllFolders().map((folder) => folder.properties.values);
    return { status, folders, account: account.properties.values };
  },
  // The framework syncs a folder through the add-on, which sets up its target and leaves the rest to the mail program.
  async syncFolder({ href }) {
    const folder = folderData(href);
    const status = await dav.Base.syncFolder(new framework.SyncData(account, folder), "sync", 1);
    if (!(status.type === framework.StatusData.SUCCESS && status.message === "managed-by-thunderbird")) noted(status);
    await mail.settled();
    return { status, items: collection(href).describe() };
  },
  async add({ href, text }) { return { result: await collection(href).add(text) }; },
  async modify({ href, uid, text }) { return { result: await collection(href).modify(uid, text) }; },
  async remove({ href, uid }) { return { result: await collection(href).remove(uid) }; },
};

serveCommands(commands, () => ({
  problems: [...framework.problems.splice(0), ...mail.problems.splice(0)],
  trail: framework.trail.splice(0),
}));
