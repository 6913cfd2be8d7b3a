// The address book's vCard objects as the add-on's contact codec uses them.
"use strict";

class VCardPropertyEntry {
  constructor(name, params, type, value) {
    this.name = name;
    this.params = params;
    this.type = type;
    this.value = value;
  }
}

class VCardProperties {
  constructor() { this.entries = []; }
  getAllEntries(name) { return this.entries.filter((entry) => entry.name === name); }
  addEntry(entry) { this.entries.push(entry); }
  getFirstValue(name) { return this.getAllEntries(name)[0]?.value ?? null; }
  clearValues(name) { this.entries = this.entries.filter((entry) => entry.name !== name); }
  addValue(name, value) { this.entries.push(new VCardPropertyEntry(name, {}, "text", value)); }
  // A plain view for the harness's answers: each property's values, in order.
  toJSON() {
    const result = {};
    for (const entry of this.entries) {
      const key = entry.params?.type ? `${entry.name};${entry.params.type}` : entry.name;
      (result[key] ||= []).push(entry.value);
    }
    return result;
  }
}

class Card {
  constructor() {
    this.supportsVCard = true;
    this.vCardProperties = new VCardProperties();
    this.properties = new Map();
  }
  get photoURL() { return this.vCardProperties.getFirstValue("photo") || ""; }
  clone() {
    const copy = new Card();
    copy.vCardProperties.entries = this.vCardProperties.entries.map((entry) =>
      new VCardPropertyEntry(entry.name, { ...entry.params }, entry.type,
        Array.isArray(entry.value) ? [...entry.value] : entry.value));
    copy.properties = new Map(this.properties);
    return copy;
  }
}

// The wrapper that the sync framework puts around a card of an address book.
class AbItem {
  constructor(target, card = new Card()) {
    this.target = target;
    this._card = card;
    this.primaryKey = null;
  }
  get isMailList() { return false; }
  getProperty(name, fallback = "") { return this._card.properties.get(name) ?? fallback; }
  setProperty(name, value) { this._card.properties.set(name, value); }
  get changelogStatus() { return this.target.changelogStatus(this.primaryKey); }
  set changelogStatus(value) { this.target.setChangelogStatus(this.primaryKey, value); }
  clone() {
    const copy = new AbItem(this.target, this._card.clone());
    copy.primaryKey = this.primaryKey;
    return copy;
  }
  toString() { return `vCard ${this.primaryKey}`; }
}

module.exports = { AbItem, VCardProperties, VCardPropertyEntry };
