// The sync framework's account, folder and target objects: property stores, and for each folder a target
// (a calendar or an address book) with the change log through which the user's own edits reach the server.
"use strict";

const { AbItem } = require("./address_book");
const { CalEvent, CalTodo, TbItem } = require("./lightning");

class Target {
  constructor(kind) {
    this.kind = kind;
    this.items = new Map();
    this.changelog = [];
    this.calendar = {
      properties: {},
      getProperty(name) { return this.properties[name] ?? null; },
      setProperty(name, value) { this.properties[name] = value; },
      startBatch() {},
      endBatch() {},
    };
    this._directory = { getStringValue: (name, fallback) => fallback };
  }
  wrap(nativeItem) { return this.kind === "addressbook" ? nativeItem : new TbItem(this, nativeItem); }
  createNewEvent() { return new TbItem(this, new CalEvent()); }
  createNewTodo() { return new TbItem(this, new CalTodo()); }
  createNewCard() { return new AbItem(this); }
  async getItem(id) { return this.items.has(id) ? this.items.get(id).clone() : null; }
  async addItem(item) { this.items.set(item.primaryKey, item.clone()); }
  async modifyItem(item, previous) {
    this.items.delete(previous.primaryKey);
    this.items.set(item.primaryKey, item.clone());
  }
  async deleteItem(item) { this.items.delete(item.primaryKey); }
  getItemsFromChangeLog(most = 0) { return most ? this.changelog.slice(0, most) : [...this.changelog]; }
  removeItemFromChangeLog(id, moveToEnd = false) {
    const index = this.changelog.findIndex((entry) => entry.itemId === id);
    if (index < 0) return;
    const [entry] = this.changelog.splice(index, 1);
    if (moveToEnd) this.changelog.push(entry);
  }
  changelogStatus(id) { return this.changelog.find((entry) => entry.itemId === id)?.status ?? null; }
  setChangelogStatus(id, status) {
    this.removeItemFromChangeLog(id);
    if (status) this.changelog.push({ itemId: id, status });
  }
  // The user's own edits, as the calendar and the address book record them.
  userAdd(item) {
    this.items.set(item.primaryKey, item.clone());
    this.setChangelogStatus(item.primaryKey, "added_by_user");
  }
  userModify(item) {
    this.items.set(item.primaryKey, item.clone());
    if (this.changelogStatus(item.primaryKey) !== "added_by_user") this.setChangelogStatus(item.primaryKey, "modified_by_user");
  }
  userDelete(id) {
    this.items.delete(id);
    this.setChangelogStatus(id, "deleted_by_user");
  }
}

class Properties {
  constructor(defaults) {
    this.defaults = defaults;
    this.values = {};
  }
  get(name, fallback) {
    if (name in this.values) return this.values[name];
    return name in this.defaults ? this.defaults[name] : fallback;
  }
  set(name, value) { this.values[name] = value; }
  reset(name) { delete this.values[name]; }
}

class FolderData {
  constructor(accountData, defaults) {
    this.accountData = accountData;
    this.properties = new Properties(defaults);
    this.target = null;
    this.targetData = {
      getTarget: async () => (this.target ||= new Target(this.getFolderProperty("targetType"))),
    };
  }
  getFolderProperty(name) { return this.properties.get(name, ""); }
  setFolderProperty(name, value) { this.properties.set(name, value); }
  resetFolderProperty(name) { this.properties.reset(name); }
  remove() { this.accountData.folders = this.accountData.folders.filter((folder) => folder !== this); }
}

class AccountData {
  constructor(accountDefaults, folderDefaults, values) {
    this.accountID = "account1";
    this.properties = new Properties(accountDefaults);
    Object.assign(this.properties.values, values);
    this.folderDefaults = folderDefaults;
    this.folders = [];
  }
  getAccountProperty(name, fallback) { return this.properties.get(name, fallback); }
  setAccountProperty(name, value) { this.properties.set(name, value); }
  resetAccountProperty(name) { this.properties.reset(name); }
  isConnected() { return this.getAccountProperty("foldersynckey", "0") !== "0"; }
  createNewFolder() {
    const folder = new FolderData(this, this.folderDefaults);
    this.folders.push(folder);
    return folder;
  }
  getFolder(name, value) { return this.folders.find((folder) => folder.getFolderProperty(name) === value) || null; }
  getFolderFromCache() { return null; }
  getAllFolders() { return [...this.folders]; }
  getAllFoldersIncludingCache() { return [...this.folders]; }
}

class SyncData {
  constructor(accountData, folderData = null) {
    this.accountData = accountData;
    this.currentFolderData = folderData;
    this.eventLogInfo = { accountname: accountData.getAccountProperty("accountname") };
    this.state = "";
    this.progressData = { todo: 0, done: 0, reset(done = 0, todo = 0) { this.done = done; this.todo = todo; }, inc() { this.done++; } };
  }
  setSyncState(state) { this.state = state; }
  getSyncState() { return { state: this.state }; }
}

module.exports = { AccountData, SyncData };
