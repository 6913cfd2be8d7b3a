// The sync framework around the add-on: account and folder records, the target of each folder (made by the add-on's
// own TargetData classes), status values, the event log and the password manager.
"use strict";

const { StatusData } = require("../addon_stand_ins");
const { HttpRequest } = require("./http_request");

// Every error and warning that the add-on reports lands here; the harness answers them with each result.
const problems = [];
const trail = [];

class Properties {
  constructor(defaults) {
    this.defaults = defaults;
    this.values = {};
  }
  get(name) {
    if (name in this.values) return this.values[name];
    return this.defaults[name] ?? null;
  }
  set(name, value) { this.values[name] = value; }
  reset(name) { delete this.values[name]; }
}

// As the framework's own target data does: the first use of a folder's target makes it, through the provider.
class AdvancedTargetData {
  constructor(folderData) {
    this.folderData = folderData;
    this.target = null;
  }
  hasTarget() { return this.target !== null; }
  async getTarget() {
    if (!this.target) {
      const name = this.folderData.getFolderProperty("foldername");
      const made = this.folderData.getFolderProperty("targetType") === "calendar"
        ? { calendar: await this.createCalendar(name) }
        : { directory: await this.createAddressbook(name) };
      if (!made.calendar && !made.directory) throw new Error("notargets");
      this.target = made;
    }
    return this.target;
  }
}

class FolderData {
  constructor(accountData, defaults, provider) {
    this.accountData = accountData;
    this.properties = new Properties(defaults);
    this.provider = provider;
    this._targetData = null;
  }
  get targetData() {
    const kind = this.getFolderProperty("targetType");
    this._targetData ||= new this.provider[`TargetData_${kind}`](this);
    return this._targetData;
  }
  getFolderProperty(name) { return this.properties.get(name); }
  setFolderProperty(name, value) { this.properties.set(name, value); }
  resetFolderProperty(name) { this.properties.reset(name); }
  remove(reason) {
    trail.push(`folder ${this.getFolderProperty("href")} removed: ${reason}`);
    this.accountData.folders = this.accountData.folders.filter((folder) => folder !== this);
  }
}

class AccountData {
  constructor(provider, values) {
    this.provider = provider;
    this.accountID = "account1";
    this.properties = new Properties(provider.Base.getDefaultAccountEntries());
    Object.assign(this.properties.values, values);
    this.folders = [];
    this.providerData = { getVersion: () => "4.7" };
    this.syncData = new SyncData(this);
  }
  getAccountProperty(name) { return this.properties.get(name); }
  setAccountProperty(name, value) { this.properties.set(name, value); }
  resetAccountProperty(name) { this.properties.reset(name); }
  isConnected() { return true; }
  createNewFolder() {
    const folder = new FolderData(this, this.provider.Base.getDefaultFolderEntries(), this.provider);
    this.folders.push(folder);
    return folder;
  }
  getFolder(name, value) { return this.folders.find((folder) => folder.getFolderProperty(name) === value) || null; }
  getFolderFromCache() { return null; }
  getAllFolders() { return [...this.folders]; }
}

class SyncData {
  constructor(accountData, folderData = null) {
    this.accountData = accountData;
    this.currentFolderData = folderData;
    this.eventLogInfo = { accountname: accountData.getAccountProperty("accountname") };
    this.state = "";
  }
  setSyncState(state) { this.state = state; }
  getSyncState() { return { state: this.state }; }
}

// The add-on's own logins, by host, realm and user.
const passwords = new Map();

function makeTbSync(lightning) {
  return {
    providers: {},
    StatusData,
    SyncData,
    FolderData,
    AccountData,
    EventLogInfo: class { constructor(provider, accountname) { Object.assign(this, { provider, accountname }); } },
    dump: (title, text) => trail.push(`${title}: ${text}`),
    getString: (key) => key,
    prefs: { getIntPref: () => 0 },
    eventlog: {
      add(level, info, message, details = "") {
        trail.push(`[${level}] ${message}`);
        if (level === "error" || level === "warning") {
          problems.push({ level, message: String(message), details: String(details).slice(0, 4000) });
        }
      },
    },
    network: { resetContainerForUser() {}, createTCPErrorFromFailedXHR: () => null },
    passwordManager: {
      getLoginInfo: (host, realm, user) => passwords.get(`${host} ${realm} ${user}`) ?? null,
      updateLoginInfo(host, realm, oldUser, newUser, password) {
        passwords.delete(`${host} ${realm} ${oldUser}`);
        passwords.set(`${host} ${realm} ${newUser}`, password);
        lightning.keepLogin(host, realm, newUser, password);
      },
      removeLoginInfos() {},
    },
    lightning: { cal: lightning.cal, AdvancedTargetData },
    addressbook: { AdvancedTargetData },
    HttpRequest,
  };
}

module.exports = { AccountData, StatusData, SyncData, makeTbSync, problems, trail };
