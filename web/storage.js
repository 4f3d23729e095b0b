// The browser's storage, in IndexedDB: the saved games by name ("saves"),
// what the page keeps for itself ("kept": the game in play), the printout
// (one record a line, appended), the score list (one record a game) and the
// recordings of kept games (by file name).
export const storage = {
  db: null,
  open() {
    if (this.db) return this.db;
    this.db = new Promise((resolve, reject) => {
      const request = indexedDB.open("grulk", 2);
      request.onupgradeneeded = () => {
        const db = request.result;
        for (const name of ["saves", "kept", "recordings"])
          if (!db.objectStoreNames.contains(name)) db.createObjectStore(name);
        for (const name of ["printout", "scores"])
          if (!db.objectStoreNames.contains(name)) db.createObjectStore(name, { autoIncrement: true });
      };
      request.onsuccess = () => resolve(request.result);
      request.onerror = () => reject(request.error);
    });
    return this.db;
  },
  // One transaction a call: a save in one tab never touches another game.
  async run(store, mode, work) {
    const db = await this.open();
    return new Promise((resolve, reject) => {
      const transaction = db.transaction(store, mode, { durability: "strict" });
      const result = work(transaction.objectStore(store));
      transaction.oncomplete = () => resolve(result && "result" in result ? result.result : undefined);
      transaction.onerror = () => reject(transaction.error);
      transaction.onabort = () => reject(transaction.error);
    });
  },
  get(store, key) { return this.run(store, "readonly", (s) => s.get(key)); },
  put(store, key, value) { return this.run(store, "readwrite", (s) => (key === undefined ? s.put(value) : s.put(value, key))); },
  add(store, value) { return this.run(store, "readwrite", (s) => s.add(value)); },
  remove(store, key) { return this.run(store, "readwrite", (s) => s.delete(key)); },
  keys(store) { return this.run(store, "readonly", (s) => s.getAllKeys()); },
  values(store) { return this.run(store, "readonly", (s) => s.getAll()); },
};
